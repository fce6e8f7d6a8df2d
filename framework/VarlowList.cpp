/*
 * Keeps nodes chained between two sentinels embedded in the list, so linking and unlinking need no
 * special case at the ends. A node's links, its owner and the owner's count change together in
 * Append and Unlink. Merging and sorting move nodes through these two and copy none.
 */
#include "framework/VarlowList.h"

#include "platform/AsciiCase.h"

namespace framework {

VarlowNode::~VarlowNode() {
  if (next) Unlink();
}

void VarlowNode::Unlink() {
  prev->next = next;
  next->prev = prev;
  --owner->count;
  // The null next is what IsLinked and the destructor test, so deleting the node later does not
  // touch its former list.
  next = prev = nullptr;
  owner = nullptr;
}

int VarlowNode::GetIndex() const {
  if (!owner || owner->count == 0) return -1;
  int index = 0;
  for (const VarlowNode* node = owner->First(); node; node = node->Next(), ++index) {
    if (node == this) return index;
  }
  return -1;
}

int CompareNodeText(const VarlowNode* a, const VarlowNode* b) {
  return platform::CompareIgnoreAsciiCase(a->text.value_or(std::string()),
                                          b->text.value_or(std::string()));
}

VarlowList::VarlowList() {
  head.next = &tail;
  tail.prev = &head;
  head.owner = tail.owner = this;
}

VarlowList::~VarlowList() {
  DeleteAll();
  // The sentinels must not try to unlink themselves when they are destroyed.
  head.next = tail.prev = nullptr;
  head.owner = tail.owner = nullptr;
}

void VarlowList::Append(VarlowNode* node) {
  VarlowNode* last = tail.prev ? tail.prev : &head;
  node->prev = last;
  node->next = &tail;
  last->next = node;
  tail.prev = node;
  node->owner = this;
  ++count;
}

void VarlowList::DeleteAll() {
  while (count > 0 && head.next) {
    VarlowNode* node = head.next;
    node->Unlink();
    delete node;
  }
}

void VarlowList::Merge(VarlowList& a, VarlowList& b, VarlowCompare compare) {
  while (a.count > 0 && b.count > 0) {
    VarlowNode* taken = compare(a.head.next, b.head.next) < 0 ? a.head.next : b.head.next;
    taken->Unlink();
    Append(taken);
  }
  for (VarlowList* rest : {&a, &b}) {
    while (rest->count > 0) {
      VarlowNode* node = rest->head.next;
      node->Unlink();
      Append(node);
    }
  }
}

void VarlowList::Sort(VarlowCompare compare) {
  VarlowList a, b;
  // Unlink lowers count, which ends the loop; five nodes are dealt as 1, 3, 5 and 2, 4.
  for (bool toA = true; count > 0; toA = !toA) {
    VarlowNode* node = head.next;
    node->Unlink();
    (toA ? a : b).Append(node);
  }
  if (a.count > 1) a.Sort(compare);
  if (b.count > 1) b.Sort(compare);
  // The merge empties both local lists, so their destructors find no node to delete.
  Merge(a, b, compare);
}

}  // namespace framework
