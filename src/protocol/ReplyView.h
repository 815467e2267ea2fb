#pragma once
#include <cstdint>
#include <optional>
#include <span>

// Read access to the data bytes of one frame, never past its LEN (nor past the bytes
// actually held, for a frame cut short).
class ReplyView {
public:
    explicit ReplyView(std::span<const std::uint8_t> frame) : frame_(frame) {}

    std::uint8_t Status() const { return byteAt(2); }
    int Len() const
    {
        const int held = frame_.size() > 4 ? static_cast<int>(frame_.size()) - 4 : 0;
        const int len = byteAt(3);
        return len < held ? len : held;
    }
    bool Has(int k, int count = 1) const { return k >= 0 && count >= 0 && k + count <= Len(); }
    // Data byte k, or nothing when the frame does not hold it.
    std::optional<std::uint8_t> d(int k) const
    {
        if (!Has(k))
            return std::nullopt;
        return frame_[static_cast<size_t>(4 + k)];
    }

    // data[from .. from+count-1], cut to what the frame holds; count < 0 means to the end.
    std::span<const std::uint8_t> Data(int from, int count = -1) const
    {
        const int len = Len();
        if (from < 0 || from >= len)
            return {};
        const int n = (count < 0 || from + count > len) ? len - from : count;
        return frame_.subspan(static_cast<size_t>(4 + from), static_cast<size_t>(n));
    }

private:
    std::uint8_t byteAt(size_t i) const { return i < frame_.size() ? frame_[i] : 0; }
    std::span<const std::uint8_t> frame_;
};
