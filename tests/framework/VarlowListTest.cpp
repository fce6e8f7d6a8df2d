/*
 * Tests a doubly linked list that owns its nodes and keeps them between two sentinel nodes, head
 * and tail. Tests append TextNode objects, change the list, and then read it back as texts or ids,
 * while ExpectConsistent walks the links to prove the structure is still whole. Sorting is
 * compared with ModelSort, a separate version on plain vectors, because the order of equal keys is
 * part of what is checked.
 */
#include "framework/VarlowList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace framework {

namespace {

// The id tells nodes with equal text apart. The optional deaths counter belongs to the test and
// must outlive the node, whose destructor increments it.
struct TextNode : VarlowNode {
  explicit TextNode(std::string s, int id = 0, int* deaths = nullptr) : id(id), deaths(deaths) {
    text = std::move(s);
  }
  ~TextNode() override {
    if (deaths) ++*deaths;
  }
  int id;
  int* deaths;
};

// Checks every invariant of the list: links both ways, owners, sentinels, count.
void ExpectConsistent(const VarlowList& list) {
  EXPECT_EQ(list.head.prev, nullptr);
  EXPECT_EQ(list.tail.next, nullptr);
  int count = 0;
  const VarlowNode* previous = &list.head;
  for (const VarlowNode* node = list.head.next; node != &list.tail; node = node->next) {
    // A broken chain ends the walk here instead of dereferencing null.
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->prev, previous);
    EXPECT_EQ(node->owner, &list);
    previous = node;
    ++count;
  }
  EXPECT_EQ(list.tail.prev, previous);
  EXPECT_EQ(list.count, count);
}

// Each node needs a text, since it is dereferenced without a check.
std::vector<std::string> Texts(const VarlowList& list) {
  std::vector<std::string> texts;
  for (VarlowNode* node = list.First(); node; node = node->Next()) texts.push_back(*node->text);
  return texts;
}

std::vector<int> Ids(const VarlowList& list) {
  std::vector<int> ids;
  for (VarlowNode* node = list.First(); node; node = node->Next()) {
    // The cast holds because these tests put nothing but TextNode objects into their lists.
    ids.push_back(static_cast<TextNode*>(node)->id);
  }
  return ids;
}

// An independent model of the deal-and-merge sort on a vector.
std::vector<int> ModelSort(std::vector<int> ids, const std::vector<std::string>& keys) {
  // Ids double as indexes into keys, so they must lie within it. Lists of up to one entry end the
  // recursion.
  if (ids.size() <= 1) return ids;
  std::vector<int> a, b;
  // Dealing alternates: 0, 1, 2 becomes 0, 2 and 1.
  for (size_t i = 0; i < ids.size(); ++i) (i % 2 == 0 ? a : b).push_back(ids[i]);
  a = ModelSort(a, keys);
  b = ModelSort(b, keys);
  std::vector<int> merged;
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    // The sort is therefore not stable: two equal keys with ids 0 and 1 come out as 1, 0.
    const bool takeA = keys[size_t(a[i])] < keys[size_t(b[j])];  // ties take b
    merged.push_back(takeA ? a[i++] : b[j++]);
  }
  // One of the two has run out by now, so at most one of these inserts adds anything.
  merged.insert(merged.end(), a.begin() + std::ptrdiff_t(i), a.end());
  merged.insert(merged.end(), b.begin() + std::ptrdiff_t(j), b.end());
  return merged;
}

TEST(VarlowList, EmptyListInvariants) {
  VarlowList list;
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.head.next, &list.tail);
  EXPECT_EQ(list.tail.prev, &list.head);
  EXPECT_EQ(list.head.owner, &list);
  list.DeleteAll();
  list.Sort(CompareNodeText);
  ExpectConsistent(list);
}

TEST(VarlowList, SortsLikeTheDealAndMergeModel) {
  // Lengths around the powers of two, keys with many ties.
  std::mt19937 random(7);
  for (int length : {0, 1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 31, 100}) {
    VarlowList list;
    std::vector<std::string> keys;
    std::vector<int> ids;
    for (int i = 0; i < length; ++i) {
      // Only four different keys exist, so longer lists are bound to contain ties.
      keys.push_back(std::string(1, char('a' + random() % 4)));
      ids.push_back(i);
      list.Append(new TextNode(keys.back(), i));
    }
    list.Sort(CompareNodeText);
    ExpectConsistent(list);
    // This fixes the order among ties; the std::sort comparison below checks the key order without
    // relying on the model.
    EXPECT_EQ(Ids(list), ModelSort(ids, keys)) << "length " << length;
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(Texts(list), sorted);
  }
}

TEST(VarlowList, EqualTextsComeOutInDealAndMergeOrder) {
  VarlowList list;
  list.Append(new TextNode("b", 0));
  list.Append(new TextNode("A", 1));
  list.Append(new TextNode("a", 2));
  list.Sort(CompareNodeText);
  // "b" and "a" are dealt to one list, "A" to the other; the tie takes the
  // second list's "A" first.
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"A", "a", "b"}));
}

// "z" stays in front although it sorts last, because merging appends to the target and leaves what
// it already holds alone. The nodes themselves move, so both sources end up empty.
TEST(VarlowList, MergeAppendsBothListsTiesFromTheSecondFirst) {
  VarlowList a, b, target;
  for (const char* s : {"a", "c", "e"}) a.Append(new TextNode(s, 1));
  for (const char* s : {"a", "b", "f", "g"}) b.Append(new TextNode(s, 2));
  target.Append(new TextNode("z", 0));
  target.Merge(a, b, CompareNodeText);
  EXPECT_EQ(Texts(target), (std::vector<std::string>{"z", "a", "a", "b", "c", "e", "f", "g"}));
  // Index 1 is the first "a", and id 2 shows it came from the second source.
  EXPECT_EQ(Ids(target)[1], 2);
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(b.Count(), 0);
  ExpectConsistent(target);
  ExpectConsistent(a);
}

TEST(VarlowList, GetIndexCountsFromZero) {
  VarlowList list;
  TextNode* nodes[4];
  for (int i = 0; i < 4; ++i) list.Append(nodes[i] = new TextNode("x", i));
  EXPECT_EQ(nodes[2]->GetIndex(), 2);
  EXPECT_EQ(nodes[0]->GetIndex(), 0);
  TextNode loose("y");
  EXPECT_EQ(loose.GetIndex(), -1);
  EXPECT_EQ(list.head.GetIndex(), -1);  // a sentinel is not a real node
  VarlowList empty;
  EXPECT_EQ(empty.head.GetIndex(), -1);
}

TEST(VarlowList, DeletingALinkedNodeUnlinksIt) {
  // Declared before the list, so the counter still exists when the list's destructor deletes the
  // last node.
  int deaths = 0;
  VarlowList list;
  TextNode* middle = nullptr;
  for (int i = 0; i < 3; ++i) {
    auto* node = new TextNode(std::to_string(i), i, &deaths);
    if (i == 1) middle = node;
    list.Append(node);
  }
  delete middle;
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(Ids(list), (std::vector<int>{0, 2}));
  ExpectConsistent(list);

  list.DeleteAll();
  // One death comes from the direct delete and two from DeleteAll; a node still linked after its
  // deletion would be deleted twice.
  EXPECT_EQ(deaths, 3);
  EXPECT_EQ(list.First(), nullptr);
  list.Append(new TextNode("again", 9, &deaths));
  EXPECT_EQ(Ids(list), (std::vector<int>{9}));
  ExpectConsistent(list);
}

TEST(VarlowList, DestroyingTheListDeletesItsNodes) {
  int deaths = 0;
  {
    VarlowList list;
    for (int i = 0; i < 5; ++i) list.Append(new TextNode("n", i, &deaths));
  }
  EXPECT_EQ(deaths, 5);
}

// Unlinking hands the node back to the caller without deleting it, and clears its owner so that
// another list can take it over.
TEST(VarlowList, UnlinkedNodeCanJoinAnotherList) {
  VarlowList first, second;
  auto* node = new TextNode("n");
  first.Append(node);
  node->Unlink();
  EXPECT_FALSE(node->IsLinked());
  EXPECT_EQ(node->owner, nullptr);
  second.Append(node);
  EXPECT_EQ(first.Count(), 0);
  EXPECT_EQ(second.First(), node);
  ExpectConsistent(first);
  ExpectConsistent(second);
}

TEST(VarlowList, CompareNodeTextFoldsAsciiOnly) {
  TextNode upper("ABC"), lower("abc"), underscore("_"), none("");
  none.text.reset();
  EXPECT_EQ(CompareNodeText(&upper, &lower), 0);
  // '_' is 95, between 'A' at 65 and 'a' at 97, so this result shows that folding goes to lower
  // case.
  EXPECT_LT(CompareNodeText(&underscore, &lower), 0);  // '_' below 'a' once 'A' folds
  EXPECT_LT(CompareNodeText(&none, &lower), 0);        // no text sorts as empty
}

}  // namespace

}  // namespace framework
