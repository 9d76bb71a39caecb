// Bytes owned by one holder, for whole files and bodies that may be large. A buffer smaller than
// the system's huge page lives on the heap; from one huge page on, it gets pages of its own,
// aligned and rounded up to huge pages and marked for them, so that the system backs it with a few
// huge pages instead of thousands of small ones (each a page fault on first touch). Where the
// system offers no huge pages every buffer lives on the heap.
#pragma once

#include <cstddef>
#include <string_view>

namespace shell {

class ByteBuffer {
 public:
  ByteBuffer() noexcept = default;
  // `size` bytes whose contents are unspecified. Throws std::bad_alloc when memory runs out.
  explicit ByteBuffer(std::size_t size);
  static ByteBuffer copy_of(std::string_view bytes);

  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ~ByteBuffer();

  char* data() noexcept { return data_; }
  const char* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  std::string_view view() const noexcept { return {data_, size_}; }
  operator std::string_view() const noexcept { return view(); }

  // Makes the buffer `size` bytes long, keeping the bytes it holds up to that length; bytes
  // beyond them are unspecified. Growing doubles the room at least, so that repeated growth copies
  // each byte a bounded number of times.
  void resize(std::size_t size);
  // Adds `bytes` at the end.
  void append(std::string_view bytes);

 private:
  // Room for `capacity` bytes, replacing the buffer's (whose bytes are kept up to `size_`).
  void reallocate(std::size_t capacity);
  void release() noexcept;

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool mapped_ = false;  // pages of its own, else the heap
};

}  // namespace shell
