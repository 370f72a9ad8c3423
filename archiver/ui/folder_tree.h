/* The shell folder tree of the extract dialog: the desktop and its folders in a tree control,
 * filled as branches open. The owner passes the tree's notifications to treeview_notify. */
#pragma once
#include <windows.h>
#include <commctrl.h>

bool treeview_init(HWND dialog, int control);
/* Lists the folders of the item's shell folder under it (sorted). */
void treeview_add_children(HWND tree, HTREEITEM parent);
/* Lists the item's folders again (after a folder was made in it). */
void treeview_refill(HWND tree, HTREEITEM item);
/* Opens the branches along the path and selects the deepest item reached; false when not even
 * the first step matched. */
bool treeview_select_path(HWND tree, const char *path);
/* The file-system path of an item; false for items outside the file system. */
bool treeview_item_path(HWND tree, HTREEITEM item, char *out /* OUT: MAX_PATH */);
/* TVN_ITEMEXPANDING fills a branch, TVN_DELETEITEM frees an item's data; true when handled. */
bool treeview_notify(HWND tree, const NMHDR *nm);
