/*
 * Maps one accelerator table id to constant rows of key, modifiers and command, returned as a view
 * of static storage; other ids yield an empty view.
 */
#include "res/accel.h"

#include "res/resource.h"
#include "res/styles.h"

namespace {

constexpr AccelEntry s_mainAccel[] = {
    {FVIRTKEY | FCONTROL | FNOINVERT, 'M', IDOK}, // Calculate
    {FVIRTKEY | FNOINVERT, VK_F5, ID_BASE_HEX},
    {FVIRTKEY | FNOINVERT, VK_F6, ID_BASE_DECIMAL},
    {FVIRTKEY | FNOINVERT, VK_F8, ID_BASE_BINARY},
};

} // namespace

std::span<const AccelEntry> FindAccelTable(unsigned nID)
{
    if (nID == IDR_ACCELERATOR) return s_mainAccel;
    return {};
}
