/* The web build's stb: Debian ships the implementation as a shared library, the browser needs it
   compiled in. */
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
