/*
 * Keeps menus as lists of item records in the window table and answers the messages that insert
 * and query them. CreateSystemMenu builds a two-level tree, a bar whose single item points to the
 * pull-down, through the same InsertItem that serves the program's MM_INSERTITEM. GreyFrameItems
 * then changes attributes in those records as the frame's state changes, and MenuEntries copies
 * them out for the driver to show.
 */
#include "window/menu.h"

#include <algorithm>
#include <cstring>

#include "window/window_constants.h"
#include "window/window_table.h"

namespace platform::window {
namespace {

struct FrameItem {
  USHORT id;
  const char* text;
};

// Listed in the order shown; the entry with null text becomes the separator.
constexpr FrameItem kFrameItems[] = {
    {SC_RESTORE, "Restore"},   {SC_MOVE, "Move"}, {SC_SIZE, "Size"},   {SC_MINIMIZE, "Minimize"},
    {SC_MAXIMIZE, "Maximize"}, {0, nullptr},      {SC_CLOSE, "Close"},
};

MENUITEM Item(USHORT id, USHORT style, HWND subMenu) {
  return MENUITEM{MIT_END, style, 0, id, subMenu, 0};
}

MRESULT InsertItem(WindowEntry& menu, const MENUITEM* item, PCSZ text) {
  if (item == nullptr) return MRFROMLONG(static_cast<ULONG>(MIT_ERROR));
  const std::size_t count = menu.items.size();
  // MIT_END and negative positions append, and one past the end is cut to the count: with 7 items,
  // 3 inserts before the fourth, while 20 goes in as 7. The caller gets back the position used.
  std::size_t position = item->iPosition == MIT_END || item->iPosition < 0
                             ? count
                             : std::min<std::size_t>(item->iPosition, count);
  MenuItemRecord record{*item, (item->afStyle & MIS_TEXT) && text != nullptr ? text : ""};
  record.item.iPosition = static_cast<SHORT>(position);
  menu.items.insert(menu.items.begin() + static_cast<std::ptrdiff_t>(position), record);
  return MRFROMLONG(static_cast<ULONG>(position));
}

// Searches depth first, taking the first match; a separator never matches, whatever its id. Asked
// for SC_CLOSE on the bar with searchSubMenus, it passes the SC_SYSMENU holder and finds the item
// in the pull-down. *out is written only on a match.
bool QueryItem(HWND menuHandle, USHORT id, bool searchSubMenus, MENUITEM* out) {
  WindowEntry* menu = Windows().Find(menuHandle);
  if (menu == nullptr) return false;
  for (const MenuItemRecord& record : menu->items) {
    if (record.item.id == id && (record.item.afStyle & MIS_SEPARATOR) == 0) {
      *out = record.item;
      return true;
    }
    if (searchSubMenus && record.item.hwndSubMenu != NULLHANDLE &&
        QueryItem(record.item.hwndSubMenu, id, true, out)) {
      return true;
    }
  }
  return false;
}

MRESULT MenuProcedure(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowEntry* menu = Windows().Find(window);
  if (menu == nullptr) return nullptr;
  switch (msg & 0xFFFF) {
    case MM_INSERTITEM:
      return InsertItem(*menu, static_cast<const MENUITEM*>(mp1), static_cast<PCSZ>(mp2));
    case MM_QUERYITEM: {
      auto* out = static_cast<MENUITEM*>(mp2);
      if (out == nullptr) return MRFROMLONG(FALSE);
      return MRFROMLONG(QueryItem(window, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0, out));
    }
    default:
      return WinDefWindowProc(window, msg, mp1, mp2);
  }
}

WindowEntry& AddMenu(HWND frame, USHORT id) {
  WindowEntry& menu = Windows().Add(Kind::Menu);
  menu.frame = frame;
  menu.id = id;
  menu.procedure = MenuProcedure;
  return menu;
}

}  // namespace

HWND CreateSystemMenu(HWND frame, HWND* pullDown) {
  WindowEntry& items = AddMenu(frame, 0);
  for (const FrameItem& frameItem : kFrameItems) {
    MENUITEM item = frameItem.text != nullptr ? Item(frameItem.id, MIS_TEXT, NULLHANDLE)
                                              : Item(0xFFFF, MIS_SEPARATOR, NULLHANDLE);
    InsertItem(items, &item, frameItem.text);
  }
  *pullDown = items.handle;
  // Copied before the next AddMenu, so that nothing depends on the items reference once another
  // entry is added.
  const HWND itemsHandle = items.handle;
  GreyFrameItems(itemsHandle, driver::FrameState{});  // a new frame is shown normal
  WindowEntry& bar = AddMenu(frame, FID_SYSMENU);
  MENUITEM holder = Item(SC_SYSMENU, MIS_SUBMENU, itemsHandle);
  InsertItem(bar, &holder, nullptr);
  return bar.handle;
}

std::vector<driver::MenuEntry> MenuEntries(HWND menuHandle) {
  std::vector<driver::MenuEntry> entries;
  if (WindowEntry* menu = Windows().Find(menuHandle)) {
    for (const MenuItemRecord& record : menu->items) {
      entries.push_back({record.item.id, (record.item.afStyle & MIS_SEPARATOR) != 0, record.text,
                         (record.item.afAttribute & MIA_DISABLED) != 0});
    }
  }
  return entries;
}

// Example: a maximized frame greys Move, Size and Maximize. With minimized set as well, filling
// turns false, so Maximize is offered again beside Restore, while Move, Size and Minimize are
// grey.
void GreyFrameItems(HWND pullDown, driver::FrameState state) {
  WindowEntry* menu = Windows().Find(pullDown);
  if (menu == nullptr) return;
  // A window filling the screen (maximized or full screen) has no place to move to or size to;
  // a minimized one shows no frame to move or size. Restore applies to all but a normal window.
  const bool filling = (state.maximized || state.fullscreen) && !state.minimized;
  const bool normal = !state.minimized && !state.maximized && !state.fullscreen;
  for (MenuItemRecord& record : menu->items) {
    bool grey;
    switch (record.item.id) {
      case SC_RESTORE:
        grey = normal;
        break;
      case SC_MAXIMIZE:
        grey = filling;
        break;
      case SC_MOVE:
      case SC_SIZE:
        grey = filling || state.minimized;
        break;
      case SC_MINIMIZE:
        grey = state.minimized;
        break;
      default:
        // Close, the separator and items the program added under other ids keep their attribute.
        continue;
    }
    record.item.afAttribute = static_cast<USHORT>(grey ? record.item.afAttribute | MIA_DISABLED
                                                       : record.item.afAttribute & ~MIA_DISABLED);
  }
}

}  // namespace platform::window
