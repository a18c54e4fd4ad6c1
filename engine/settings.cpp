/*
 * Defines the shared settings, starting with decimal input and output.
 */
#include "engine/settings.h"

int g_nBaseIn = 10;
int g_nBaseOut = 10;
int g_nRadiusType = 0;
