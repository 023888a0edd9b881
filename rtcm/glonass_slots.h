// The GLONASS orbital slots a decoder or converter keeps: 1 to 27. The
// constellation has 24 nominal slots; spare satellites are broadcast in
// slots 25 to 27, and real streams carry them.
#pragma once

namespace corvane {

inline constexpr int kGlonassSlots = 27;

}  // namespace corvane
