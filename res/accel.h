// Accelerator tables as data, as a resource script's ACCELERATORS block holds
// them: virtual-key entries with their modifier flags and the command sent.
#pragma once

#include <span>

struct AccelEntry {
    unsigned char fVirt; // FVIRTKEY and the FSHIFT, FCONTROL, FALT, FNOINVERT flags
    unsigned short wKey; // virtual key: 'A' to 'Z', '0' to '9', VK_F1 to VK_F12
    unsigned short wCmd; // command id sent when the key is pressed
};

// Table nID; empty when there is none.  The tables are the same in every
// language.
std::span<const AccelEntry> FindAccelTable(unsigned nID);
