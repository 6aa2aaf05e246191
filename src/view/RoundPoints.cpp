#include "view/RoundPoints.h"

#define GL_GLEXT_PROTOTYPES 1
#include <qopengl.h>
#include <GL/glext.h>

namespace {

// Generic attribute 0 is the vertex itself; 7 is free of the others that
// some drivers alias to the fixed-function arrays.
constexpr GLuint kDiameter = 7;

// ftransform places each point where the fixed-function pipeline would.
// The square is two pixels wider than the disc, so that no pixel of the
// disc falls outside it; `side` turns the point coordinate (0 to 1 across
// the square) back into pixels from the centre.
constexpr const char* kVertexShader = R"(#version 120
attribute float diameter;
varying float radius;
varying float side;
void main() {
  gl_Position = ftransform();
  gl_FrontColor = gl_Color;
  float d = max(diameter, 2.0);
  side = ceil(d) + 2.0;
  radius = d * 0.5;
  gl_PointSize = side;
}
)";

constexpr const char* kFragmentShader = R"(#version 120
varying float radius;
varying float side;
void main() {
  vec2 offset = (gl_PointCoord - vec2(0.5)) * side;
  if (dot(offset, offset) > radius * radius) discard;
  gl_FragColor = gl_Color;
}
)";

GLuint compiled(GLenum kind, const char* source) {
  const GLuint shader = glCreateShader(kind);
  if (shader == 0) return 0;
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

RoundPoints::RoundPoints() {
  const GLuint vertex = compiled(GL_VERTEX_SHADER, kVertexShader);
  const GLuint fragment = vertex != 0 ? compiled(GL_FRAGMENT_SHADER, kFragmentShader) : 0;
  if (vertex != 0 && fragment != 0) {
    program_ = glCreateProgram();
    if (program_ != 0) {
      glAttachShader(program_, vertex);
      glAttachShader(program_, fragment);
      glBindAttribLocation(program_, kDiameter, "diameter");
      glLinkProgram(program_);
      GLint ok = GL_FALSE;
      glGetProgramiv(program_, GL_LINK_STATUS, &ok);
      if (ok != GL_TRUE) {
        glDeleteProgram(program_);
        program_ = 0;
      }
    }
  }
  // Attached shaders go with their program; unattached ones now.
  if (vertex != 0) glDeleteShader(vertex);
  if (fragment != 0) glDeleteShader(fragment);
  if (program_ == 0) {
    while (glGetError() != GL_NO_ERROR) {  // what the failed calls left
    }
  }
}

RoundPoints::~RoundPoints() {
  end();
  if (program_ != 0) glDeleteProgram(program_);
}

void RoundPoints::begin(const float* diameters) {
  if (program_ == 0) return;
  glUseProgram(program_);
  glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
  glEnable(GL_POINT_SPRITE);  // gl_PointCoord is defined for sprites
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnableVertexAttribArray(kDiameter);
  glVertexAttribPointer(kDiameter, 1, GL_FLOAT, GL_FALSE, 0, diameters);
  begun_ = true;
}

void RoundPoints::end() {
  if (!begun_) return;
  glDisableVertexAttribArray(kDiameter);
  glDisable(GL_POINT_SPRITE);
  glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
  glUseProgram(0);
  begun_ = false;
}
