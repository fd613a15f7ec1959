#pragma once
// C++20 coroutines in std. The browser toolchain's libc++ (emscripten 3.1.6) still keeps them in
// std::experimental, where its clang finds them as well; there the names are brought into std.

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
