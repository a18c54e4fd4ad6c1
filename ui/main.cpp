// marlu32: the calculator window.
#include "ui/marluApp.h"

int main(int argc, char** argv)
{
    CMarluApp app;
    return app.Run(argc, argv);
}
