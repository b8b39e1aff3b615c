// Helpers for the fuzz targets: the fuzzer's bytes taken apart into the
// values a target needs, front to back, so that every input means
// something and a crash's input can be read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : FRest(reinterpret_cast<const char*>(data), size) {}

    // A whole number from the next sizeof(T) bytes; 0 once they run out.
    template <typename T>
    T Take()
    {
        T value{};
        const std::size_t n = FRest.size() < sizeof(T) ? FRest.size() : sizeof(T);
        std::memcpy(&value, FRest.data(), n);
        FRest.remove_prefix(n);
        return value;
    }

    // What is left, whole.
    std::string_view Rest() const { return FRest; }

private:
    std::string_view FRest;
};
