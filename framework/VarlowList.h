// The program's one container for heap objects: an intrusive doubly linked
// list whose nodes know the list they belong to and are owned by it.
#pragma once

#include <optional>
#include <string>

namespace framework {

class VarlowList;

// A list node. Classes kept in a VarlowList derive from it; the list deletes
// them through the virtual destructor.
class VarlowNode {
 public:
  VarlowNode() = default;
  VarlowNode(const VarlowNode&) = delete;
  VarlowNode& operator=(const VarlowNode&) = delete;
  // Unlinks the node from its list first, so a node may be deleted at any time.
  virtual ~VarlowNode();

  // Position in the owner list counting from 0; -1 when the node is in no
  // list, the list is empty or the node is not found in it.
  int GetIndex() const;
  // The following real node, or null after the last one.
  VarlowNode* Next() const { return next && next->next ? next : nullptr; }
  bool IsLinked() const { return next != nullptr; }
  // Takes the node out of its list (it must be linked); the node is not deleted.
  void Unlink();

  VarlowNode* next = nullptr;
  VarlowNode* prev = nullptr;
  VarlowList* owner = nullptr;
  std::optional<std::string> text;  // optional text owned by the node
};

// Returns negative, zero or positive as a sorts before, equal to or after b.
using VarlowCompare = int (*)(const VarlowNode* a, const VarlowNode* b);

// Case-insensitive comparison of the nodes' texts (ASCII letters folded,
// other bytes unsigned); a node without text compares as empty text.
int CompareNodeText(const VarlowNode* a, const VarlowNode* b);

class VarlowList {
 public:
  VarlowList();
  VarlowList(const VarlowList&) = delete;
  VarlowList& operator=(const VarlowList&) = delete;
  // Deletes every node still in the list.
  ~VarlowList();

  VarlowNode* First() const { return count > 0 ? head.next : nullptr; }
  int Count() const { return count; }
  // Links an unlinked node at the end; the list owns it from then on.
  void Append(VarlowNode* node);
  // Unlinks and deletes every node; the list stays usable.
  void DeleteAll();
  // Moves every node of a and b, each sorted by compare, to the end of this
  // list in merged order; of two equal first nodes the one from b goes first.
  void Merge(VarlowList& a, VarlowList& b, VarlowCompare compare);
  // Merge sort: the nodes are dealt alternately into two lists, each sorted
  // recursively and merged back. Not stable (see Merge).
  void Sort(VarlowCompare compare);

  VarlowNode head;  // sentinels: head.prev and tail.next stay null
  VarlowNode tail;
  int count = 0;
};

}  // namespace framework
