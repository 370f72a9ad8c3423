// Read-only consistency checker of a session database file pair: a library tool that the tests
// run after every change and that a repair can start from.
//
// It decodes <base>.dat and <base>.idx from the byte layout of docs/keyreg-format.md alone (none of
// the engine's code), walks every piece of the data file, the free-space index, both indexes of
// the index file, the resource chains and the tree records, and reports every broken invariant as
// one line of text:
//   - the data file is tiled exactly by record, free and node pieces up to its logical end; free
//     pieces are exactly the ones in the free-space index, under their own length;
//   - every B-tree: nodes decode, keys strictly increase, leaves hold keys no higher than their
//     high key and above their left neighbour's, every non-leaf key is its child's high key, all
//     leaves are at one depth, leaf and level chains agree with the tree, the key counter is right;
//   - every node position of the index file is used exactly once (tree, free list or resource);
//   - every 'K' record has one id key and one member key, every value one member key, every key
//     points to a live record that matches it, every parent exists, the id counter is above every id.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace krcheck {

struct TreeRecord {
    uint32_t position = 0;
    char kind = 0;
    uint32_t parent = 0;
    std::string name;
    uint32_t number = 0;     // 'K' id, 'I' value
    std::string text;        // 'S'
};

struct Report {
    std::vector<std::string> problems;
    std::map<uint32_t, TreeRecord> records;   // tree records by position
    size_t keys = 0, values = 0, freePieces = 0, freeBytes = 0, spaceNodes = 0;
    size_t idKeys = 0, memberKeys = 0;
    int64_t dataSize = 0, indexSize = 0;
    bool Ok() const { return problems.empty(); }
    std::string Text() const;
};

// Checks the pair <base>.dat / <base>.idx.
Report CheckDatabase(const std::string& base);

// Checks any closed index file of the engine: every member's B-tree (layouts from the headers),
// the free-node list, the resource nodes, and that every node position is used exactly once.
// keys receives each member's keys in order (with their record positions).
struct IndexReport {
    std::vector<std::string> problems;
    std::vector<std::vector<std::pair<std::vector<uint8_t>, uint32_t>>> keys;
    size_t freeNodes = 0;
    int depth = 0;   // deepest tree
    bool Ok() const { return problems.empty(); }
    std::string Text() const;
};
IndexReport CheckIndexFile(const std::string& path);

// Checks a closed superfile host: its pieces tile it on the 8-byte grid behind 18-byte headers,
// free pieces are exactly those of its free-space index, the free-space index and the member
// directory are sound B-trees whose nodes are in-use pieces reached exactly once (tree or free
// list), the resource chain is closed, and every directory key leads to a member's header record.
// A variable-length member's free pieces are those of its own free-space index and its resource
// chain is closed over records it owns; a fixed-length member's pieces are its records, its
// deleted chain and active count agreeing with them; an index-file member's pieces are the nodes
// of its indexes (its own and each further one declared in its header record: sound B-trees and
// free-node lists, every node reached once). members receives the directory's member names
// (trailing blanks cut) with their header records.
struct HostReport {
    std::vector<std::string> problems;
    std::vector<std::pair<std::string, uint32_t>> members;
    size_t freePieces = 0, directoryNodes = 0, spaceNodes = 0;
    bool Ok() const { return problems.empty(); }
    std::string Text() const;
};
HostReport CheckSuperfileHost(const std::string& path);

}  // namespace krcheck
