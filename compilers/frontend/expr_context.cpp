#include "frontend/expr_context.h"

#include <algorithm>
#include <span>

#include "frontend/compiler_profile.h"
#include "frontend/report.h"

namespace {

// Pictures and fonts stored so far in the Zolt compiler's image, as PICTURE_W/H and
// STRING_W/H read them back.
class ZoltImageResources : public ExprResources {
public:
    CompileContext* ctx = nullptr;

    int32_t resource_extent(ExprResourceKind kind, int32_t number, int32_t, char selector) override {
        const FlashImage& image = ctx->image;
        if (kind != ExprResourceKind::Picture || number < 0 ||
            static_cast<size_t>(number) >= image.picture_table.size())
            return 0;
        ExprPictureLayout layout = ctx->module_row == MODULE_ZOLT436_D  ? ExprPictureLayout::Zolt436
                                   : ctx->module_row == MODULE_GRYFON34_R ? ExprPictureLayout::Gryfon
                                                                          : ExprPictureLayout::Plain;
        return expr_zolt_picture_extent(stored(), image.picture_table[static_cast<size_t>(number)],
                                        layout, selector);
    }

    const ExprFont* font(int32_t number, int32_t) override {
        const FlashImage& image = ctx->image;
        if (number < 0 || static_cast<size_t>(number) >= image.font_table.size())
            return nullptr;
        int32_t offset = image.font_table[static_cast<size_t>(number)];
        std::span<const uint8_t> bytes = stored();
        if (offset < 0 || static_cast<size_t>(offset) >= bytes.size())
            return nullptr;
        return expr_font_from_fh7(bytes.subspan(static_cast<size_t>(offset)), font_) ? &font_ : nullptr;
    }

private:
    // The image bytes written so far.
    std::span<const uint8_t> stored() const {
        const FlashImage& image = ctx->image;
        size_t n = std::min(static_cast<size_t>(std::max(image.length, 0)), image.bytes.size());
        return std::span<const uint8_t>(image.bytes).first(n);
    }

    ExprFont font_;
};

struct ExprStage {
    ExprState state;
    ZoltImageResources zolt_image;
    bool ready = false;
};

}  // namespace

ExprState& expr_context_begin(CompileContext& ctx) {
    ExprStage& stage = ctx.part<ExprStage>();
    ExprState& s = stage.state;
    if (!stage.ready) {
        const ExprBuild& build = ctx.profile.expr_build ? *ctx.profile.expr_build : expr_build_zolt();
        expr_state_init(s, build);
        if (&build == &expr_build_zolt()) {   // other builds' stages install their own
            stage.zolt_image.ctx = &ctx;
            s.resources = &stage.zolt_image;
        }
        stage.ready = true;
    }
    s.ampersand_counts = ctx.module_row == MODULE_ZOLT436_D;
    s.report = [&ctx](const std::string& message) { report_error(ctx, message); };
    s.codes.selected = ctx.settings.code_table & 255;
    expr_set_line(s, ctx.line);
    s.cursor.pos = std::min(ctx.cursor, s.cursor.line.size());
    return s;
}

void expr_context_done(CompileContext& ctx, const ExprState& state) {
    ctx.cursor = state.cursor.pos;
}

int32_t expr_context_parameter(CompileContext& ctx) {
    ExprState& s = expr_context_begin(ctx);
    int32_t v = evaluate_parameter(s);
    expr_context_done(ctx, s);
    return v;
}

void expr_context_constant_line(CompileContext& ctx) {
    ExprState& s = expr_context_begin(ctx);
    expr_constant_line(s);
    expr_context_done(ctx, s);
}

void expr_context_info(CompileContext& ctx, ReportMask mask) {
    ExprState& s = expr_context_begin(ctx);
    info_statement(s, [&ctx, mask](std::string_view text) { report_output(ctx, text, mask); });
    expr_context_done(ctx, s);
}

void expr_context_string_constant(CompileContext& ctx, const std::string& name,
                                  const ExprContextTextReader& read_text) {
    ExprState& s = expr_context_begin(ctx);
    strconst_define_text(s, name, [&ctx, &read_text](ExprState& state) {
        expr_context_done(ctx, state);
        std::string text = read_text ? read_text(ctx) : std::string();
        state.cursor.pos = std::min(ctx.cursor, state.cursor.line.size());
        return text;
    });
    expr_context_done(ctx, s);
}
