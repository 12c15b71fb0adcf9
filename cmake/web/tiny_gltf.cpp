// The web build's glTF loader: Debian ships the implementation as a shared library, the browser
// needs it compiled in. Its pictures go through the stb compiled in beside it (stb.c).
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_INCLUDE_STB_IMAGE
#define TINYGLTF_NO_INCLUDE_STB_IMAGE_WRITE
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <tiny_gltf.h>
