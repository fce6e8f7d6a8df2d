// A document's pair of iteration grids, 16-bit and 32-bit cells, and which of
// the two is in use. Everything that may switch the width goes on through
// Current() afterwards.
#pragma once

#include <memory>

#include "engine/IterDataImp.h"

namespace engine {

class IterDataHolder {
 public:
  IterDataHolder() = default;
  ~IterDataHolder() { Destroy(); }
  IterDataHolder(const IterDataHolder&) = delete;
  IterDataHolder& operator=(const IterDataHolder&) = delete;

  // Replaces both grids with new ones of this start count; the 16-bit one
  // becomes current (the first Resize moves to 32 bits when the start count
  // needs it).
  void Create(int startCount);
  void Destroy();

  IterDataBase* Current() const { return current_; }
  IterDataImp<short>* ShortGrid() const { return short_.get(); }
  IterDataImp<int>* IntGrid() const { return int_.get(); }
  // The implementation that is not `grid`; it becomes current.
  IterDataBase* SwitchFrom(const IterDataInterface* grid);

 private:
  std::unique_ptr<IterDataImp<short>> short_;
  std::unique_ptr<IterDataImp<int>> int_;
  IterDataBase* current_ = nullptr;
};

}  // namespace engine
