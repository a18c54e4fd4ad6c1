// On Windows, the program's own headers after <windows.h>: the message box
// and registry names are Windows' own, with the values the program's
// stand-ins have, and the program's LoadString and message layer still
// answer beside Windows' LoadString macro and MessageBeep.
#include <windows.h>
// the program's headers after <windows.h>, as a Windows-only file has them
#include "platform/hive.h"
#include "platform/msgbox.h"
#include "platform/resload.h"
#include "res/resource.h"
#include "support/recorder.h"

#include <gtest/gtest.h>

namespace {

static_assert(MB_OK == 0x0 && MB_OKCANCEL == 0x1 && MB_RETRYCANCEL == 0x5 && MB_TYPEMASK == 0xF);
static_assert(MB_ICONEXCLAMATION == 0x30 && MB_ICONINFORMATION == 0x40 && MB_ICONMASK == 0xF0);
static_assert(IDOK == 1 && IDCANCEL == 2 && IDRETRY == 4);
static_assert(REG_NONE == 0 && REG_SZ == 1 && REG_EXPAND_SZ == 2 && REG_BINARY == 3 &&
              REG_DWORD == 4 && REG_MULTI_SZ == 7 && REG_QWORD == 11);

TEST(WindowsNames, TheProgramsStringsAndMessagesWorkBesideWindowsOwn)
{
    SetResourceLanguage(ResLanguage::English);
    EXPECT_EQ(LoadString(AFX_IDS_APP_TITLE), "Marlu32");
    CRecordingMessageLayer layer;
    layer.m_answers = {IDCANCEL};
    EXPECT_EQ(AfxMessageBox(IDS_CONFIRM_DELETE_ALL, MB_OKCANCEL), IDCANCEL);
    ASSERT_EQ(layer.m_messages.size(), 1u);
    EXPECT_EQ(layer.m_messages[0].nType, static_cast<unsigned>(MB_OKCANCEL | MB_ICONEXCLAMATION));
    EXPECT_EQ(layer.m_messages[0].strCaption, "Marlu32");
}

} // namespace
