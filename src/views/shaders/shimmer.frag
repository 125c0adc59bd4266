#version 440

// The shimmer's band of light, drawn only where its content draws: white,
// clear at the band's edges and 0.55 opaque at its middle, times the
// content's own coverage. The band is half as wide as the content and
// starts at 1.5 times `phase` of its width.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float phase;
};
layout(binding = 1) uniform sampler2D source;

void main()
{
    // 0 at the band's leading edge, 1 at its trailing one.
    float across = (qt_TexCoord0.x - phase * 1.5) * 2.0;
    float light = 0.55 * max(0.0, 1.0 - abs(across * 2.0 - 1.0));
    // Premultiplied white.
    fragColor = vec4(light) * texture(source, qt_TexCoord0).a * qt_Opacity;
}
