#pragma once
// The web build's stand-in for libepoxy: WebGL 2 is GLES 3.0 with every function linked directly,
// so no loader is needed.
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

static inline int epoxy_gl_version(void) {
    return 30;
}
static inline int epoxy_is_desktop_gl(void) {
    return 0;
}
