#include "engine/table/engine_lock.h"

namespace hv {

std::recursive_mutex& EngineLock() {
  // Function-local: made before the first static object that locks it (the session list
  // asks for it in its constructor), so it is destroyed after them.
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace hv
