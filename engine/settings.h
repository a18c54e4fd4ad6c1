// Process-wide settings shared by the engine, the store and the front ends.
#pragma once

extern int g_nBaseIn;      // input base of literals without a prefix: 2, 10 or 16
extern int g_nBaseOut;     // output base of DF_OUTPUT_BASE: 2, 10 or 16
extern int g_nRadiusType;  // angle-unit selection; kept and stored, used by nothing
