// String-table ids of the engine's connection and operation texts (ops_strings.rc). Every
// program and test binary that links the operations includes ops_strings.rc in its resources.
#pragma once

#define IDS_OPS_ZONE_DETERMINED      24001  // "Time zone of server determined to be %s"
#define IDS_OPS_ZONE_UNDETERMINED    24002  // "Time zone of server could not be determined."
#define IDS_OPS_LIST_ITEM_LITERAL    24003  // listing one item again with its blanks as they are
