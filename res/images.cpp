/*
 * Registers the compiled-in marlu_images collection, which Qt needs when resources sit in a static
 * library.
 */
#include "res/images.h"

#include <QtGlobal>

void InitImageResources()
{
    Q_INIT_RESOURCE(marlu_images);
}
