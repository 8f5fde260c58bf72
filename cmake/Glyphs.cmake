# The glyph resource: every drawing that Quorlith/Resources/GlyphTable.inc names, taken from the icon
# set that scripts/bootstrap installs from npm (never committed), plus the application's own drawings
# in Quorlith/Resources. A drawing the table names but the icon set lacks stops the configure step,
# so a symbol can never turn into a blank icon at run time.

set(QL_ICON_SET_DIR "${PROJECT_SOURCE_DIR}/node_modules/@phosphor-icons/core/assets"
  CACHE PATH "The assets folder of the @phosphor-icons/core package (installed by scripts/bootstrap)")

function(ql_glyph_resource target)
  set(table "${PROJECT_SOURCE_DIR}/Quorlith/Resources/GlyphTable.inc")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${table}")
  if(NOT IS_DIRECTORY "${QL_ICON_SET_DIR}")
    message(FATAL_ERROR "The icon set is missing at ${QL_ICON_SET_DIR}: run scripts/bootstrap.")
  endif()

  file(STRINGS "${table}" entries REGEX "^QL_(GLYPH|GLYPH_BOLD|LOGO)\\(")
  set(files "")
  set(missing "")
  foreach(entry IN LISTS entries)
    if(NOT entry MATCHES "^QL_(GLYPH|GLYPH_BOLD|LOGO)\\(\"([^\"]+)\", \"([a-z]+)/([a-z0-9-]+)\"\\)$")
      message(FATAL_ERROR "Unreadable line in GlyphTable.inc: ${entry}")
    endif()
    set(kind "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    set(weight "${CMAKE_MATCH_3}")
    set(drawing "${CMAKE_MATCH_4}")
    if(kind STREQUAL "GLYPH_BOLD" AND NOT weight STREQUAL "bold")
      message(FATAL_ERROR "A bold drawing in GlyphTable.inc is not of the bold weight: ${entry}")
    endif()
    # The icon set names its weighted files with the weight as suffix ("stop-fill.svg").
    if(weight STREQUAL "regular")
      set(source "${QL_ICON_SET_DIR}/regular/${drawing}.svg")
    else()
      set(source "${QL_ICON_SET_DIR}/${weight}/${drawing}-${weight}.svg")
    endif()
    if(NOT EXISTS "${source}")
      list(APPEND missing "${name} (${weight}/${drawing})")
      continue()
    endif()
    if(kind MATCHES "^GLYPH")
      set(alias "glyph/${weight}/${drawing}.svg")
    else()
      set(alias "logo/${name}.svg")
    endif()
    # Several names may share one drawing; pack it once.
    if(NOT "${alias}" IN_LIST packed)
      list(APPEND packed "${alias}")
      string(APPEND files "    <file alias=\"${alias}\">${source}</file>\n")
    endif()
  endforeach()
  if(missing)
    list(JOIN missing "\n  " listed)
    message(FATAL_ERROR "The icon set lacks drawings that GlyphTable.inc names:\n  ${listed}")
  endif()

  # The application's own drawings: the product glyph, the tray's mark (the same one-colour drawing,
  # recoloured in the panel's colour when drawn), and the house tools' mark drawn like it.
  set(own "${PROJECT_SOURCE_DIR}/Quorlith/Resources/QuGlyph.svg")
  string(APPEND files "    <file alias=\"QuGlyph.svg\">${own}</file>\n")
  string(APPEND files "    <file alias=\"MenuBarIcon.svg\">${own}</file>\n")
  string(APPEND files "    <file alias=\"logo/mk-ops.svg\">${own}</file>\n")

  set(qrc "${CMAKE_CURRENT_BINARY_DIR}/generated/glyphs.qrc")
  file(CONFIGURE OUTPUT "${qrc}" CONTENT "<RCC>\n  <qresource prefix=\"/\">\n${files}  </qresource>\n</RCC>\n")
  target_sources(${target} PRIVATE "${qrc}")
endfunction()
