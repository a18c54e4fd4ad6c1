// Window styles, virtual keys and flags that the resource tables use.  The
// values are those of the Windows dialog manager, so a template reads like the
// resource script it stands for; nothing here depends on a window system.
#pragma once

// Window styles.
constexpr unsigned long WS_POPUP = 0x80000000UL;
constexpr unsigned long WS_CHILD = 0x40000000UL;
constexpr unsigned long WS_VISIBLE = 0x10000000UL;
constexpr unsigned long WS_DISABLED = 0x08000000UL;
constexpr unsigned long WS_CAPTION = 0x00C00000UL;
constexpr unsigned long WS_BORDER = 0x00800000UL;
constexpr unsigned long WS_VSCROLL = 0x00200000UL;
constexpr unsigned long WS_HSCROLL = 0x00100000UL;
constexpr unsigned long WS_SYSMENU = 0x00080000UL;
constexpr unsigned long WS_THICKFRAME = 0x00040000UL;
constexpr unsigned long WS_GROUP = 0x00020000UL;
constexpr unsigned long WS_TABSTOP = 0x00010000UL;
constexpr unsigned long WS_MINIMIZEBOX = 0x00020000UL; // same bit as WS_GROUP, for top levels
constexpr unsigned long WS_MAXIMIZEBOX = 0x00010000UL; // same bit as WS_TABSTOP, for top levels

// Extended window styles.
constexpr unsigned long WS_EX_DLGMODALFRAME = 0x00000001UL;
constexpr unsigned long WS_EX_TOOLWINDOW = 0x00000080UL;
constexpr unsigned long WS_EX_CLIENTEDGE = 0x00000200UL;
constexpr unsigned long WS_EX_APPWINDOW = 0x00040000UL;

// Dialog styles.
constexpr unsigned long DS_SETFONT = 0x00000040UL;
constexpr unsigned long DS_MODALFRAME = 0x00000080UL;

// Static controls.
constexpr unsigned long SS_LEFT = 0x00000000UL;
constexpr unsigned long SS_CENTER = 0x00000001UL;
constexpr unsigned long SS_RIGHT = 0x00000002UL;
constexpr unsigned long SS_ICON = 0x00000003UL;
constexpr unsigned long SS_TYPEMASK = 0x0000001FUL;
constexpr unsigned long SS_NOPREFIX = 0x00000080UL;

// Buttons.
constexpr unsigned long BS_PUSHBUTTON = 0x00000000UL;
constexpr unsigned long BS_DEFPUSHBUTTON = 0x00000001UL;
constexpr unsigned long BS_TYPEMASK = 0x0000000FUL;
constexpr unsigned long BS_MULTILINE = 0x00002000UL;

// Edit controls.
constexpr unsigned long ES_LEFT = 0x00000000UL;
constexpr unsigned long ES_AUTOHSCROLL = 0x00000080UL;
constexpr unsigned long ES_READONLY = 0x00000800UL;

// Combo boxes.
constexpr unsigned long CBS_DROPDOWN = 0x00000002UL;
constexpr unsigned long CBS_DROPDOWNLIST = 0x00000003UL;
constexpr unsigned long CBS_TYPEMASK = 0x00000003UL;
constexpr unsigned long CBS_AUTOHSCROLL = 0x00000040UL;
constexpr unsigned long CBS_SORT = 0x00000100UL;

// List boxes.
constexpr unsigned long LBS_NOTIFY = 0x00000001UL;
constexpr unsigned long LBS_SORT = 0x00000002UL;
constexpr unsigned long LBS_NOINTEGRALHEIGHT = 0x00000100UL;

// List views.
constexpr unsigned long LVS_REPORT = 0x00000001UL;
constexpr unsigned long LVS_TYPEMASK = 0x00000003UL;
constexpr unsigned long LVS_SINGLESEL = 0x00000004UL;
constexpr unsigned long LVS_SHOWSELALWAYS = 0x00000008UL;
constexpr unsigned long LVS_SORTASCENDING = 0x00000010UL;

// Accelerator flags.
constexpr unsigned char FVIRTKEY = 0x01;
constexpr unsigned char FNOINVERT = 0x02;
constexpr unsigned char FSHIFT = 0x04;
constexpr unsigned char FCONTROL = 0x08;
constexpr unsigned char FALT = 0x10;

// Virtual keys; letters and digits are their upper-case ASCII codes.
constexpr unsigned short VK_F1 = 0x70;
constexpr unsigned short VK_F5 = 0x74;
constexpr unsigned short VK_F6 = 0x75;
constexpr unsigned short VK_F8 = 0x77;
constexpr unsigned short VK_F12 = 0x7B;

// Menu item flags.
constexpr unsigned short MF_GRAYED = 0x0001;
constexpr unsigned short MF_CHECKED = 0x0008;
constexpr unsigned short MF_POPUP = 0x0010;
constexpr unsigned short MF_SEPARATOR = 0x0800;
constexpr unsigned short MF_END = 0x0080; // last item of its menu level

// Dialog command ids that the dialog manager itself gives meaning to.
#ifndef IDOK // <windows.h> has them, with the same values
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
#endif
constexpr int IDC_STATIC = -1;
