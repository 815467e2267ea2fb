// Runs a fuzz entry point over every file of the given folders (the stored corpus),
// so the corpus is replayed by CTest without a fuzzing compiler. Each input ends right
// before a page that cannot be read, so a read past its end stops the replay even
// without a sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

// A copy of the input whose last byte is followed by an inaccessible page.
class GuardedInput {
public:
    explicit GuardedInput(const std::vector<char> &bytes)
    {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t dataPages = (bytes.size() + page - 1) / page;
        length_ = (dataPages + 1) * page;
        void *map = mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) {
            std::perror("mmap");
            return;
        }
        base_ = static_cast<std::uint8_t *>(map);
        std::uint8_t *guard = base_ + dataPages * page;
        if (mprotect(guard, page, PROT_NONE) != 0)
            std::perror("mprotect");
        data_ = guard - bytes.size();
        if (!bytes.empty())
            std::memcpy(data_, bytes.data(), bytes.size());
    }
    ~GuardedInput()
    {
        if (base_)
            munmap(base_, length_);
    }
    GuardedInput(const GuardedInput &) = delete;
    GuardedInput &operator=(const GuardedInput &) = delete;
    const std::uint8_t *data() const { return data_; }
    bool valid() const { return base_ != nullptr; }

private:
    std::uint8_t *base_ = nullptr;
    std::uint8_t *data_ = nullptr;
    std::size_t length_ = 0;
};

} // namespace

int main(int argc, char **argv)
{
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        for (const auto &entry : std::filesystem::recursive_directory_iterator(argv[i])) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            const GuardedInput input(bytes);
            if (!input.valid())
                return 1;
            LLVMFuzzerTestOneInput(input.data(), bytes.size());
            ++files;
        }
    }
    std::printf("replayed %d inputs\n", files);
    return files > 0 ? 0 : 1;
}
