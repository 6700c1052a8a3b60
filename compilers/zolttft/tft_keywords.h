// The ZoltTFT compiler's own keyword handlers: settings of its pictures and instruments.
#pragma once

#include "frontend/compile_context.h"
#include "frontend/compiler_profile.h"

// MAXSIZE x,y[,f]: the largest picture, both values 1..the module's width; f = 0 lets a
// picture lose its aspect ratio.
void kw_max_size(CompileContext& ctx, const KeywordEntry& entry);
// MAXCOLORDEPTH 1, 4, 8 or 16.
void kw_max_color_depth(CompileContext& ctx, const KeywordEntry& entry);
// DISABLEBIGIMAGES n ["letters"]: resources above n KB become dummies of the kinds named
// (all, "FPBAI", unless the line goes on behind the value).
void kw_disable_big_images(CompileContext& ctx, const KeywordEntry& entry);
// INSTRUMENTPARAM a,b,c,d: up to four values; those not given keep their setting.
void kw_instrument_params(CompileContext& ctx, const KeywordEntry& entry);

// After a module line: the picture-size limit is the model's size, the X area starts at
// 0x4000 on the two large models and at 0x8000 on the others.
void tft_module_selected(CompileContext& ctx);
