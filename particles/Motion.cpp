// Position and direction from two path evaluations; the look from the particle's randoms.
#include "particles/Motion.h"
#include <algorithm>
#include "particles/Hash.h"
#include "particles/ParticleLook.h"
#include "raster/ShapeTable.h"

namespace {

// How far back along progress the earlier point lies: 0.5 is compared with 0.48, while 0.01 is
// compared with 0.
constexpr float DIRECTION_LOOKBACK = 0.02f;

}  // namespace

void MoveParticle(const ParticleContext& context, const RenderSettings& settings, const FrameValues& frame,
                  float progress, const ColorRgb& emitter, const ColorRgb& target, uint32_t particleHash,
                  ParticleState& particle)
{
    const Point3 position = PathPosition(context, progress);
    const Point3 earlier = PathPosition(context, std::max(progress - DIRECTION_LOOKBACK, 0.0f));
    Point3 direction{position.x - earlier.x, position.y - earlier.y, position.z - earlier.z};
    // At progress 0 both evaluations use the same progress, and elsewhere the path may barely
    // move. Below a length of 0.001 (its square is compared) the line from start to end gives the
    // direction instead, which is still zero when those two coincide.
    if (direction.x * direction.x + direction.y * direction.y + direction.z * direction.z < 0.000001f)
        direction = Point3{context.end.x - context.start.x, context.end.y - context.start.y,
                           context.end.z - context.start.z};

    ColorRgb color = ParticleColor(settings, progress, emitter, target, particleHash);
    // The shift comes from the particle's hash and a salt of its own, so it does not change with
    // progress.
    if (settings.hueVariation > 0.001f)
        color = VaryHue(color, settings.hueVariation, ParticleRandom(particleHash, SALT_HUE));
    const Point3 rotation = ParticleRotation(settings, progress, particleHash);

    particle.x = position.x;
    particle.y = position.y;
    particle.z = position.z;
    particle.size = ParticleSize(settings, progress, particleHash);
    particle.opacity = ParticleOpacity(settings, progress, frame.fade, particleHash);
    particle.red = color.r;
    particle.green = color.g;
    particle.blue = color.b;
    particle.lineWidth = ParticleLineWidth(settings, particleHash);
    particle.rotX = rotation.x;
    particle.rotY = rotation.y;
    particle.rotZ = rotation.z;
    // Stored without normalising, so the length varies with the distance covered.
    particle.dirX = direction.x;
    particle.dirY = direction.y;
    particle.dirZ = direction.z;
    // Comes last because the trail takes the size stored above; for other shapes particle.trail is
    // left as it was.
    if (HasTrail(settings.shape))
        BuildTrail(context, position, direction, particle.size, frame.transform, particle.trail);
}
