// POSITION: the opaque cursor of the framework's lists and maps.
//
// A list position points at one element and stays valid until that element is
// removed; a map position is meaningful only to the map's enumeration.
#pragma once

struct CollectionPositionTag {};
typedef CollectionPositionTag* POSITION;

// The position a map's enumeration starts from, before its first association.
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(-1))
