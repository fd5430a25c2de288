#pragma once

#include "textblock.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// A run of bytes in a block; the text is the pieces one after the other.
struct TextPiece {
    const TextBlock* block = nullptr;
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    std::uint64_t lineFeeds = 0;

    std::string_view bytes() const noexcept { return block->bytes(start, length); }
};

// The pieces of a text in a tree whose every node knows the bytes and LF bytes under it, so
// that finding an offset or a line, inserting and removing are O(log n) in the pieces. The tree
// is a treap: random priorities keep it balanced with high probability, and split and merge
// make every edit a few lines, with none of the rotation cases of a red-black tree.
//
// An edit either happens whole or not at all: the nodes it needs are allocated before the tree
// is touched, so running out of memory leaves the text as it was.
class PieceTree {
public:
    PieceTree();
    ~PieceTree();
    PieceTree(const PieceTree&) = delete;
    PieceTree& operator=(const PieceTree&) = delete;

    std::uint64_t size() const noexcept;
    std::uint64_t lineFeeds() const noexcept;
    // LF bytes in [0, offset).
    std::uint64_t lineFeedsBefore(std::uint64_t offset) const noexcept;
    // The offset just after LF number `index` (from 0); size() when there is none.
    std::uint64_t afterLineFeed(std::uint64_t index) const noexcept;
    char byteAt(std::uint64_t offset) const noexcept;
    std::size_t pieceCount() const noexcept { return m_count; }

    // Calls `visit` with the bytes of [from, to) piece by piece until it returns false.
    void forEachPiece(std::uint64_t from, std::uint64_t to,
                      const std::function<bool(const TextPiece&)>& visit) const;
    // The pieces that make up [from, to), cut to it.
    std::vector<TextPiece> pieces(std::uint64_t from, std::uint64_t to) const;

    // [from, to) replaced by `pieces`, in order. A piece that continues the one before it in
    // its block (the next character typed) lengthens that one instead of adding a node.
    void replace(std::uint64_t from, std::uint64_t to, const std::vector<TextPiece>& pieces);
    void clear() noexcept;

    // Cuts [start, start + length) of `block` as a piece, its LF bytes counted.
    static TextPiece piece(const TextBlock& block, std::uint64_t start, std::uint64_t length) noexcept;

    struct Node;  // known to piecetree.cpp only

private:
    Node* makeNode(const TextPiece& piece);
    void reserveSpares(std::size_t count);
    Node* takeSpare(const TextPiece& piece) noexcept;
    void release(Node* node) noexcept;
    void split(Node* node, std::uint64_t at, Node*& left, Node*& right) noexcept;
    static Node* merge(Node* left, Node* right) noexcept;
    static bool extendLast(Node* node, const TextPiece& piece) noexcept;
    std::uint32_t nextPriority() noexcept;

    Node* m_root = nullptr;
    std::vector<Node*> m_spares;
    std::size_t m_count = 0;
    std::uint64_t m_random = 0x9E3779B97F4A7C15ull;
};
