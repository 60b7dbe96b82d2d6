// The three formats other programmer tools exchange images in.
#pragma once

namespace zelkor {

enum class ImageFormat { Raw, IntelHex, SRecord };

}  // namespace zelkor
