// Allocation-failure injection, loaded with LD_PRELOAD: counts every
// allocation of the process and makes the one numbered VX_FAIL_ALLOCATION
// (1-based) return nullptr, as an exhausted heap would. With VX_COUNT_ALLOCATIONS
// set, the count is written to standard error when the process exits.
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);

}

namespace {
unsigned long allocations = 0;
unsigned long failing = 0;  // 0: none fails
int configured = 0;

// Reads the settings at the first allocation (getenv allocates nothing).
void configure() {
  if (configured) return;
  configured = 1;
  const char* number = getenv("VX_FAIL_ALLOCATION");
  if (number != nullptr) failing = std::strtoul(number, nullptr, 10);
}

// Counts one allocation; 1 when it is the one that must fail.
int failsNow() {
  configure();
  ++allocations;
  if (allocations != failing) return 0;
  errno = ENOMEM;
  return 1;
}

}  // namespace

extern "C" {
void* malloc(size_t size) { return failsNow() ? nullptr : __libc_malloc(size); }
void* calloc(size_t count, size_t size) { return failsNow() ? nullptr : __libc_calloc(count, size); }
void* realloc(void* block, size_t size) { return failsNow() ? nullptr : __libc_realloc(block, size); }
void* memalign(size_t alignment, size_t size) { return failsNow() ? nullptr : __libc_memalign(alignment, size); }
void* aligned_alloc(size_t alignment, size_t size) { return failsNow() ? nullptr : __libc_memalign(alignment, size); }
int posix_memalign(void** result, size_t alignment, size_t size) {
  if (failsNow()) return ENOMEM;
  void* block = __libc_memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *result = block;
  return 0;
}

// The count, for the run that measures how many allocations there are.
__attribute__((destructor)) static void reportCount() {
  if (getenv("VX_COUNT_ALLOCATIONS") == nullptr) return;
  char text[32];
  int length = std::snprintf(text, sizeof text, "%lu\n", allocations);
  if (length > 0) (void)!write(2, text, static_cast<size_t>(length));
}
}
