#include "engine/IterDataHolder.h"

namespace engine {

void IterDataHolder::Create(int startCount) {
  Destroy();
  short_ = std::make_unique<IterDataImp<short>>(startCount, this);
  current_ = short_.get();
  int_ = std::make_unique<IterDataImp<int>>(startCount, this);
}

void IterDataHolder::Destroy() {
  // The grids compare themselves with current_ while they are destroyed, so
  // it is cleared only afterwards.
  short_.reset();
  int_.reset();
  current_ = nullptr;
}

IterDataBase* IterDataHolder::SwitchFrom(const IterDataInterface* grid) {
  IterDataBase* other = grid == short_.get() ? static_cast<IterDataBase*>(int_.get())
                                             : static_cast<IterDataBase*>(short_.get());
  if (other) current_ = other;
  return other;
}

}  // namespace engine
