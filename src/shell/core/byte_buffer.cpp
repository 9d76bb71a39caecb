/*
 * Keeps a growable run of bytes whose storage comes either from huge pages mapped through the
 * platform layer or from the heap. reallocate picks the source and carries the live bytes over.
 * release frees the storage by the source that mapped_ records. The moves hand all four fields
 * across and leave the source empty, so only one buffer ever frees a block.
 */
#include "shell/core/byte_buffer.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "shell/core/platform.hpp"

namespace shell {

// reallocate copies size_ bytes, which is still zero here, so size_ is set only after the room
// exists.
ByteBuffer::ByteBuffer(std::size_t size) {
  reallocate(size);
  size_ = size;
}

ByteBuffer ByteBuffer::copy_of(std::string_view bytes) {
  ByteBuffer b(bytes.size());
  if (!bytes.empty()) std::memcpy(b.data_, bytes.data(), bytes.size());
  return b;
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

ByteBuffer::~ByteBuffer() { release(); }

void ByteBuffer::resize(std::size_t size) {
  if (size > capacity_) {
    // Doubling is skipped where 2 * capacity would overflow. For example, capacity 8 and size 9
    // give room for 16.
    const std::size_t doubled = capacity_ > std::numeric_limits<std::size_t>::max() / 2 ? size : 2 * capacity_;
    reallocate(std::max(size, doubled));
  }
  size_ = size;
}

void ByteBuffer::append(std::string_view bytes) {
  if (bytes.size() > std::numeric_limits<std::size_t>::max() - size_) throw std::bad_alloc();
  const std::size_t at = size_;
  resize(size_ + bytes.size());
  if (!bytes.empty()) std::memcpy(data_ + at, bytes.data(), bytes.size());
}

void ByteBuffer::reallocate(std::size_t capacity) {
  if (capacity == 0) return;
  char* data = nullptr;
  bool mapped = false;
  const std::size_t huge = platform::huge_page_size();
  // The upper bound keeps capacity + huge - 1 from overflowing. With 2 MiB huge pages, a request
  // for 3 MiB rounds up to 4 MiB, and all of it becomes capacity.
  if (huge != 0 && capacity >= huge && capacity <= std::numeric_limits<std::size_t>::max() - huge) {
    const std::size_t rounded = (capacity + huge - 1) / huge * huge;
    if (void* p = platform::map_huge_pages(rounded)) {
      data = static_cast<char*>(p);
      capacity = rounded;
      mapped = true;
    }
  }
  // The heap also when the system refused the mapping.
  if (data == nullptr) data = static_cast<char*>(std::malloc(capacity));
  if (data == nullptr) throw std::bad_alloc();
  // The old bytes are copied before release frees their block.
  if (size_ != 0) std::memcpy(data, data_, size_);
  release();
  data_ = data;
  capacity_ = capacity;
  mapped_ = mapped;
}

void ByteBuffer::release() noexcept {
  if (mapped_) {
    platform::unmap_huge_pages(data_, capacity_);
  } else {
    std::free(data_);
  }
  data_ = nullptr;
  capacity_ = 0;
  mapped_ = false;
}

}  // namespace shell
