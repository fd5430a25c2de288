/*
 * Holds a text as a sequence of pieces of blocks in a treap whose order is byte position and whose
 * heap key is a random priority. Each node caches the bytes and LF count of its subtree, so
 * finding an offset, counting line feeds before it and finding a line's start each take one
 * descent from the root. Edits go through replace, which builds the new pieces first, then splits
 * the tree at both ends of the range and merges the parts back. Nodes cut off by splits come from
 * a pool of spares filled beforehand, so splitting and merging never allocate.
 */
#include "piecetree.h"

#include <algorithm>

// A treap node: the in-order walk of the tree gives the pieces in text order, and merge keeps
// every node's priority no lower than its children's.
struct PieceTree::Node {
    TextPiece piece;
    std::uint64_t bytes = 0;  // under this node, itself included
    std::uint64_t lineFeeds = 0;
    std::uint32_t priority = 0;
    Node* left = nullptr;
    Node* right = nullptr;
};

namespace {

using Node = PieceTree::Node;

std::uint64_t bytesOf(const Node* node) noexcept { return node ? node->bytes : 0; }
std::uint64_t lineFeedsOf(const Node* node) noexcept { return node ? node->lineFeeds : 0; }

// Must run after any change to a node's piece or children, bottom-up, or the sums above it go
// stale.
void update(Node* node) noexcept
{
    node->bytes = bytesOf(node->left) + node->piece.length + bytesOf(node->right);
    node->lineFeeds = lineFeedsOf(node->left) + node->piece.lineFeeds + lineFeedsOf(node->right);
}

// Deletes the nodes under `node` and says how many there were.
std::size_t destroy(Node* node) noexcept
{
    std::size_t count = 0;
    while (node) {
        // Left subtrees recursively, the right spine in this loop: the stack grows with the
        // tree's depth only.
        count += destroy(node->left) + 1;
        Node* right = node->right;
        delete node;
        node = right;
    }
    return count;
}

// Visits the pieces of `node` that overlap [from, to), `base` being the offset where `node`'s
// subtree starts. False once `visit` asked to stop.
bool visitRange(const Node* node, std::uint64_t base, std::uint64_t from, std::uint64_t to,
                const std::function<bool(const TextPiece&)>& visit)
{
    while (node) {
        const std::uint64_t start = base + bytesOf(node->left);
        const std::uint64_t end = start + node->piece.length;
        // The left subtree is entered only when the range begins before this node's piece;
        // otherwise none of its bytes can overlap.
        if (from < start && !visitRange(node->left, base, from, to, visit))
            return false;
        if (from < end && to > start) {
            const std::uint64_t cutFrom = std::max(from, start) - start;
            const std::uint64_t cutTo = std::min(to, end) - start;
            // A piece wholly inside the range is passed as it is; one cut by `from` or `to` is
            // rebuilt with its own LF count.
            if (cutFrom == 0 && cutTo == node->piece.length) {
                if (!visit(node->piece))
                    return false;
            } else if (!visit(PieceTree::piece(*node->piece.block, node->piece.start + cutFrom, cutTo - cutFrom))) {
                return false;
            }
        }
        // Pieces to the right start at `end` or later, so a range ending here has nothing more to
        // visit.
        if (to <= end)
            return true;
        base = end;
        node = node->right;
    }
    return true;
}

} // namespace

PieceTree::PieceTree() = default;

PieceTree::~PieceTree()
{
    clear();
    for (Node* spare : m_spares)
        delete spare;
}

void PieceTree::clear() noexcept
{
    destroy(m_root);
    m_root = nullptr;
    m_count = 0;
}

std::uint64_t PieceTree::size() const noexcept { return bytesOf(m_root); }
std::uint64_t PieceTree::lineFeeds() const noexcept { return lineFeedsOf(m_root); }

TextPiece PieceTree::piece(const TextBlock& block, std::uint64_t start, std::uint64_t length) noexcept
{
    return TextPiece{&block, start, length, block.lineFeedsIn(start, start + length)};
}

std::uint64_t PieceTree::lineFeedsBefore(std::uint64_t offset) const noexcept
{
    std::uint64_t count = 0;
    for (const Node* node = m_root; node;) {
        // Descends as in a search: left when the offset lies in the left subtree, else the left
        // side's bytes and LFs are counted and the offset is taken past them.
        if (offset < bytesOf(node->left)) {
            node = node->left;
            continue;
        }
        offset -= bytesOf(node->left);
        count += lineFeedsOf(node->left);
        const TextPiece& piece = node->piece;
        // The offset falls inside this piece: only the LFs of its block between the piece's start
        // and the offset are added.
        if (offset < piece.length)
            return count + piece.block->lineFeedsIn(piece.start, piece.start + offset);
        offset -= piece.length;
        count += piece.lineFeeds;
        node = node->right;
    }
    return count;
}

std::uint64_t PieceTree::afterLineFeed(std::uint64_t index) const noexcept
{
    std::uint64_t offset = 0;
    for (const Node* node = m_root; node;) {
        if (index < lineFeedsOf(node->left)) {
            node = node->left;
            continue;
        }
        index -= lineFeedsOf(node->left);
        offset += bytesOf(node->left);
        const TextPiece& piece = node->piece;
        if (index < piece.lineFeeds) {
            // The block's index of LFs is global to the block, so the LFs before the piece's start
            // are skipped. E.g. a piece starting at 100 whose wanted LF is at 105 gives offset + 5
            // + 1, the byte after it.
            const std::uint64_t at = piece.block->lineFeed(piece.block->lineFeedsBefore(piece.start) + index);
            return offset + (at - piece.start) + 1;
        }
        index -= piece.lineFeeds;
        offset += piece.length;
        node = node->right;
    }
    // An index past the last LF gives the end of the text.
    return size();
}

char PieceTree::byteAt(std::uint64_t offset) const noexcept
{
    for (const Node* node = m_root; node;) {
        if (offset < bytesOf(node->left)) {
            node = node->left;
            continue;
        }
        offset -= bytesOf(node->left);
        if (offset < node->piece.length)
            return node->piece.block->data()[node->piece.start + offset];
        offset -= node->piece.length;
        node = node->right;
    }
    // Offsets at or past the end give a zero byte.
    return '\0';
}

void PieceTree::forEachPiece(std::uint64_t from, std::uint64_t to,
                             const std::function<bool(const TextPiece&)>& visit) const
{
    if (from < to)
        visitRange(m_root, 0, from, to, visit);
}

std::vector<TextPiece> PieceTree::pieces(std::uint64_t from, std::uint64_t to) const
{
    std::vector<TextPiece> found;
    forEachPiece(from, to, [&](const TextPiece& piece) {
        found.push_back(piece);
        return true;
    });
    return found;
}

std::uint32_t PieceTree::nextPriority() noexcept
{
    // xorshift64: cheap, and the same tree for the same edits, which keeps failures repeatable.
    m_random ^= m_random << 13;
    m_random ^= m_random >> 7;
    m_random ^= m_random << 17;
    // The high half is used, as the low bits of xorshift64 are the weaker ones.
    return std::uint32_t(m_random >> 32);
}

PieceTree::Node* PieceTree::makeNode(const TextPiece& piece)
{
    Node* node = new Node;
    node->piece = piece;
    node->priority = nextPriority();
    update(node);
    return node;
}

void PieceTree::reserveSpares(std::size_t count)
{
    m_spares.reserve(count);
    while (m_spares.size() < count)
        m_spares.push_back(makeNode({}));
}

PieceTree::Node* PieceTree::takeSpare(const TextPiece& piece) noexcept
{
    Node* node = m_spares.back();
    m_spares.pop_back();
    node->piece = piece;
    node->left = node->right = nullptr;
    update(node);
    return node;
}

void PieceTree::release(Node* node) noexcept
{
    --m_count;
    // A node goes back to the pool only while the pool's capacity allows, so this never
    // reallocates and can stay noexcept.
    if (m_spares.size() < m_spares.capacity())
        m_spares.push_back(node);
    else
        delete node;
}

// `left` gets the first `at` bytes of `node`, `right` the rest. A piece that straddles `at` is
// cut in two, the second half in a spare node.
void PieceTree::split(Node* node, std::uint64_t at, Node*& left, Node*& right) noexcept
{
    if (!node) {
        left = right = nullptr;
        return;
    }
    const std::uint64_t leftBytes = bytesOf(node->left);
    // A cut at or before the left subtree's end leaves this node and its right subtree wholly on
    // the right.
    if (at <= leftBytes) {
        split(node->left, at, left, node->left);
        update(node);
        right = node;
        return;
    }
    const std::uint64_t inPiece = at - leftBytes;
    // A cut at or past the piece's end puts this node and its left subtree wholly on the left.
    if (inPiece >= node->piece.length) {
        split(node->right, inPiece - node->piece.length, node->right, right);
        update(node);
        left = node;
        return;
    }
    const TextPiece& whole = node->piece;
    // The tail is made before node->piece is overwritten, since `whole` refers to it. E.g. left
    // subtree 4 bytes, piece 8 bytes, at 10: inPiece 6, the node keeps 6 bytes and the spare takes
    // 2.
    Node* tail = takeSpare(piece(*whole.block, whole.start + inPiece, whole.length - inPiece));
    // A spare is not counted among the tree's nodes until it joins the tree.
    ++m_count;
    node->piece = piece(*whole.block, whole.start, inPiece);
    right = merge(tail, node->right);
    node->right = nullptr;
    update(node);
    left = node;
}

PieceTree::Node* PieceTree::merge(Node* left, Node* right) noexcept
{
    if (!left)
        return right;
    if (!right)
        return left;
    // The higher priority becomes the root; all of `left` stays before all of `right` in order.
    if (left->priority > right->priority) {
        left->right = merge(left->right, right);
        update(left);
        return left;
    }
    right->left = merge(left, right->left);
    update(right);
    return right;
}

// Lengthens the last piece under `node` by `piece` when that continues it in its block.
bool PieceTree::extendLast(Node* node, const TextPiece& piece) noexcept
{
    if (!node)
        return false;
    if (node->right) {
        if (!extendLast(node->right, piece))
            return false;
    } else {
        TextPiece& last = node->piece;
        if (last.block != piece.block || last.start + last.length != piece.start)
            return false;
        last.length += piece.length;
        last.lineFeeds += piece.lineFeeds;
    }
    // Each node on the right spine is updated on the way back, as its subtree grew.
    update(node);
    return true;
}

void PieceTree::replace(std::uint64_t from, std::uint64_t to, const std::vector<TextPiece>& pieces)
{
    // The new pieces as a tree of their own first, and the spares that cutting pieces at `from`
    // and `to` may need: past this, nothing allocates.
    Node* middle = nullptr;
    std::size_t added = 0;
    try {
        for (const TextPiece& piece : pieces) {
            // Empty pieces are dropped and a piece that continues the one before it is folded in,
            // so adjacent runs of one block share a node.
            if (piece.length == 0 || (middle && extendLast(middle, piece)))
                continue;
            middle = merge(middle, makeNode(piece));
            ++added;
        }
        // Each of the two splits below may cut one piece, and each cut takes one spare; with
        // `from` and `to` in the same piece, both cuts fall on it.
        reserveSpares(2);
    } catch (...) {
        destroy(middle);
        throw;
    }
    Node* left = nullptr;
    Node* gone = nullptr;
    Node* right = nullptr;
    split(m_root, to, left, right);
    split(left, from, left, gone);
    // Every node between `from` and `to` goes, and the count falls by as many.
    m_count -= destroy(gone);
    m_count += added;
    // A single new piece that continues the last piece before `from` lengthens it instead; release
    // takes back the count that `added` gave it.
    if (added == 1 && extendLast(left, middle->piece)) {
        release(middle);
        middle = nullptr;
    }
    m_root = merge(merge(left, middle), right);
}
