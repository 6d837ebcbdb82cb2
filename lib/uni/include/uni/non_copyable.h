// The base of objects that own a resource no copy may share (a thread, a
// lock): copying and assigning are refused at compile time.
#pragma once

namespace uni {

class NonCopyable {
 protected:
  NonCopyable() = default;
  ~NonCopyable() = default;

 public:
  NonCopyable(const NonCopyable&) = delete;
  NonCopyable& operator=(const NonCopyable&) = delete;
};

}  // namespace uni
