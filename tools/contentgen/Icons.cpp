// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop icons: the app icon at every hicolor size and as an SVG, laid
// out as share/icons/hicolor expects, so the install copies the folder as is;
// and the browser's home-screen icons.
#include <cairo-svg.h>

#include <stdexcept>

#include "Gen.h"

namespace contentgen {

void MakeIcons(const Context& ctx) {
  const fs::path root = ctx.out / "icons/hicolor";
  fs::remove_all(root);
  std::vector<std::function<void()>> tasks;
  for (int size : kIconSizes) {
    tasks.push_back([&root, size] {
      Image img(size, size);
      {
        Cr cr(img);
        DrawAppIcon(cr, size);
      }
      const std::string dim = std::to_string(size) + "x" + std::to_string(size);
      WritePng(img, root / dim / "apps" / (std::string(kIconName) + ".png"));
    });
  }
  const fs::path web = ctx.out / "icons/web";
  fs::remove_all(web);
  for (const WebIcon& icon : kWebIcons) {
    tasks.push_back([&web, icon] {
      Image img(icon.size, icon.size);
      {
        Cr cr(img);
        DrawAppIcon(cr, icon.size, icon.fullBleed);
      }
      WritePng(img, web / icon.file);
    });
  }
  tasks.push_back([&root] {
    const fs::path file = root / "scalable/apps" / (std::string(kIconName) + ".svg");
    fs::create_directories(file.parent_path());
    cairo_surface_t* svg = cairo_svg_surface_create(file.c_str(), 512, 512);
    cairo_svg_surface_set_document_unit(svg, CAIRO_SVG_UNIT_PX);
    cairo_t* cr = cairo_create(svg);
    DrawAppIcon(cr, 512);
    cairo_destroy(cr);
    cairo_surface_finish(svg);
    const cairo_status_t status = cairo_surface_status(svg);
    cairo_surface_destroy(svg);
    if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot write " + file.string());
  });
  RunParallel(ctx, tasks);
}

}  // namespace contentgen
