// marlu32: the calculator window.
#include "ui/marluApp.h"
#include "ui/usage.h"

int main(int argc, char** argv)
{
    if (ShowUsageIfAsked(argc, argv)) return 0;
    CMarluApp app;
    return app.Run(argc, argv);
}
