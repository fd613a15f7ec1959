#include "platform/render/sky_pass.h"

#include <glm/gtc/type_ptr.hpp>

#include "platform/sky.h"

namespace sp {

namespace {

// The triangle comes from the vertex index alone; each corner carries the world point it
// covers on the far plane, and the fragment looks along the ray from the eye to it.
const char* const kSkyVertexShader = R"(
uniform mat4 u_inverse_view_projection;
out vec3 v_far;
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 far_point = u_inverse_view_projection * vec4(corner, 1.0, 1.0);
    v_far = far_point.xyz / far_point.w;
    gl_Position = vec4(corner, 1.0, 1.0);
}
)";

// The gradient is mixed in linear light (gamma 2, as the meshes) and written back as sRGB; a haze brightens the band
// just over the horizon, whose colour is exactly the one far walls fog into.
const char* const kSkyFragmentShader = R"(
in vec3 v_far;
uniform vec3 u_eye;
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_sun_colour;
uniform vec3 u_to_sun;
out vec4 o_colour;
vec3 to_linear(vec3 c) { return c * c; }
void main() {
    vec3 d = normalize(v_far - u_eye);
    float up = clamp(d.y, 0.0, 1.0);
    vec3 horizon = to_linear(u_horizon);
    vec3 c = mix(horizon, to_linear(u_zenith), pow(up, 0.6));
    c = mix(c, horizon, exp(-up * 18.0) * 0.6);
    float towards_sun = max(dot(d, u_to_sun), 0.0);
    vec3 sun = to_linear(u_sun_colour);
    c += sun * (0.15 * pow(towards_sun, 10.0) + 0.3 * pow(towards_sun, 400.0));
    c = mix(c, sun * 1.5, smoothstep(0.99975, 0.9999, towards_sun));
    o_colour = vec4(sqrt(clamp(c, 0.0, 1.0)), 1.0);
}
)";

}  // namespace

SkyPass::SkyPass() {
    program_ = gl::link_program(kSkyVertexShader, kSkyFragmentShader, "sky");
    auto at = [&](const char* n) { return glGetUniformLocation(program_, n); };
    u_inverse_view_projection_ = at("u_inverse_view_projection");
    u_eye_ = at("u_eye");
    u_zenith_ = at("u_zenith");
    u_horizon_ = at("u_horizon");
    u_sun_colour_ = at("u_sun_colour");
    u_to_sun_ = at("u_to_sun");
    // Core profiles draw nothing without a vertex array bound, even one with no attributes.
    glGenVertexArrays(1, &vao_);
}

SkyPass::~SkyPass() {
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
}

void SkyPass::draw(const Sky& sky, const Mat4& view_projection, Vec3 eye) const {
    const Mat4 inverse = glm::inverse(view_projection);
    const Vec3 to_sun = sky.to_sun();
    glUseProgram(program_);
    glUniformMatrix4fv(u_inverse_view_projection_, 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform3fv(u_eye_, 1, glm::value_ptr(eye));
    glUniform3fv(u_zenith_, 1, glm::value_ptr(sky.zenith));
    glUniform3fv(u_horizon_, 1, glm::value_ptr(sky.horizon));
    glUniform3fv(u_sun_colour_, 1, glm::value_ptr(sky.sun_colour));
    glUniform3fv(u_to_sun_, 1, glm::value_ptr(to_sun));
    // On the far plane, after the opaque meshes: the depth test leaves only the pixels they
    // did not cover to shade.
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    gl::bind_vertex_array(vao_);
    gl::draw_arrays(0, 3);
    gl::bind_vertex_array(0);
    glEnable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

}  // namespace sp
