#!/usr/bin/env python3
"""Writes the Material Icons glyph constants from Debian's Material Icons name map.

    tools/fonts/make-material-icons.py [path to _variables.scss]

Outputs (committed): src/tqgui/MaterialIcons.h, src/tqgui/MaterialIcons.cpp and the list of all
constants that the tests walk, tests/tqgui/MaterialIconsTestList.inc.

The constants cover the 932 glyphs of the font's original release. Newer releases of the font (the
one we embed among them) keep those code points and add many more, which get no constant.

Naming rules:
- Newer name maps list some code points under two names; the constant keeps the name that the
  original release's codes list gave it (ORIGINAL_NAMES). A code point with several names that the
  table does not settle stops the generator, so a newer map cannot rename a constant silently.
- An icon name that is no C++ identifier (a leading digit, a reserved word or predefined macro)
  gets a leading underscore: "3d_rotation" -> _3d_rotation, "delete" -> _delete.
"""
import os
import re
import sys

SCSS = "/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss"

# The code points of the original release, as inclusive runs.
RUNS = """
e000-e003 e019 e01b-e021 e023-e024 e028-e02c e02e-e031 e033-e039 e03b-e053 e055-e071 e0af-e0bc
e0be-e0bf e0c3-e0c4 e0c6-e0e5 e145-e16d e190-e195 e19c e1a3-e1c3 e1c8 e1cd-e1d0 e1d8-e1db
e1e0-e1e2 e226-e264 e2bc-e2c4 e2c6-e2c9 e2cc e307-e308 e30a-e318 e31a-e338 e39d-e3e0 e3e2-e3ee
e3f1-e413 e415-e42e e430-e43c e52d-e536 e539-e572 e5c3-e5dd e60e-e620 e623-e645 e6c4-e6c5 e6dd
e6df e6e1 e7e9 e7ee-e801 e80b-e80e e811-e815 e834-e83a e84d-e851 e853-e873 e875-e8b6 e8b8-e8ce
e8d0-e900 e902-e906 e908-e90f e911-e92b eb3b-eb4c
"""

# Code points that newer maps list under several names: the name of the original release.
ORIGINAL_NAMES = {
    0xe02e: "library_add", 0xe02f: "library_books", 0xe030: "library_music",
    0xe038: "play_circle_filled", 0xe04a: "video_library", 0xe0ca: "chat_bubble",
    0xe0cb: "chat_bubble_outline", 0xe0cf: "contact_phone", 0xe0d0: "contact_mail",
    0xe194: "airplanemode_inactive", 0xe195: "airplanemode_active", 0xe1b8: "graphic_eq",
    0xe1bc: "wallpaper", 0xe1bd: "widgets", 0xe249: "format_underlined",
    0xe3cb: "exposure_neg_1", 0xe3cc: "exposure_neg_2", 0xe40c: "panorama_fish_eye",
    0xe42a: "view_comfy", 0xe532: "directions_boat", 0xe534: "directions_railway",
    0xe53f: "local_activity", 0xe555: "local_printshop", 0xe556: "local_dining",
    0xe55a: "person_pin", 0xe5d3: "more_horiz", 0xe611: "do_not_disturb_alt",
    0xe638: "confirmation_number", 0xe7f7: "notifications_active", 0xe836: "radio_button_unchecked",
    0xe837: "radio_button_checked", 0xe867: "bookmark_border", 0xe87e: "favorite_border",
    0xe888: "highlight_off", 0xe891: "invert_colors", 0xe8a3: "perm_contact_calendar",
    0xe8a5: "perm_device_information", 0xe8bd: "settings_brightness", 0xe8d6: "swap_vertical_circle",
    0xe8d7: "system_update_alt", 0xe8e4: "trending_flat", 0xe8f6: "card_giftcard",
    0xe8f7: "card_membership", 0xe8f8: "card_travel", 0xe8fc: "camera_enhance",
}

# The original codes list ("name xxxx" lines joined by CR LF) had this many lines and bytes; the
# chosen names must reproduce it.
ORIGINAL_LIST_LINES = 932
ORIGINAL_LIST_BYTES = 17219

NOT_IDENTIFIERS = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export extern
false float for friend goto if import inline int long module mutable namespace new noexcept not
not_eq nullptr operator or or_eq private protected public register reinterpret_cast requires return
short signed sizeof static static_assert static_cast struct switch template this thread_local throw
true try typedef typeid typename union unsigned using virtual void volatile wchar_t while xor xor_eq
linux unix i386 errno assert major minor stdin stdout stderr
""".split())


def code_points():
    points = []
    for run in RUNS.split():
        first, _, last = run.partition("-")
        points.extend(range(int(first, 16), int(last or first, 16) + 1))
    return points


def read_map(path):
    names = {}
    with open(path, encoding="utf-8") as scss:
        for line in scss:
            m = re.match(r'\s*"([^"]+)":\s*([0-9a-fA-F]+)\s*,?\s*$', line)
            if m:
                names.setdefault(int(m.group(2), 16), []).append(m.group(1))
    return names


def identifier(name):
    if name[0].isdigit() or name in NOT_IDENTIFIERS:
        return "_" + name
    return name


def fail(message):
    sys.exit("make-material-icons: " + message)


def main():
    scss = sys.argv[1] if len(sys.argv) > 1 else SCSS
    name_map = read_map(scss)
    points = code_points()
    if len(points) != len(set(points)):
        fail("code point runs overlap")

    glyphs = []  # (icon name, code point)
    for cp in points:
        names = name_map.get(cp)
        if not names:
            fail(f"the map has no name for U+{cp:04X}")
        if len(names) == 1:
            glyphs.append((names[0], cp))
        elif ORIGINAL_NAMES.get(cp) in names:
            glyphs.append((ORIGINAL_NAMES[cp], cp))
        else:
            fail(f"U+{cp:04X} has the names {names}: settle it in ORIGINAL_NAMES")
    glyphs.sort()

    codes_list = "\r\n".join(f"{name} {cp:04x}" for name, cp in glyphs).encode("ascii")
    if len(glyphs) != ORIGINAL_LIST_LINES or len(codes_list) != ORIGINAL_LIST_BYTES:
        fail(f"the names make a codes list of {len(glyphs)} lines and {len(codes_list)} bytes")
    for name, _ in glyphs:
        if not re.fullmatch(r"[a-z0-9_]+", name):
            fail(f"unexpected icon name {name!r}")
    idents = [identifier(name) for name, _ in glyphs]
    if len(set(idents)) != len(idents):
        fail("two icon names give the same identifier")

    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    banner = "// Generated by tools/fonts/make-material-icons.py from Debian's Material Icons name map; do not edit.\n"
    renamed = ", ".join(f"{i}" for i, (n, _) in zip(idents, glyphs) if i != n)

    header = [banner, "#pragma once\n\n#include <juce_core/juce_core.h>\n\n",
              "// One-character strings of the icon font tq::Fonts::materialIcons(), one for each glyph of the\n",
              "// font's original release, named after the font's icon names. Draw one as text in a copy of that\n",
              "// font at the height you need. Icon names that are no C++ identifier carry a leading underscore:\n",
              f"// {renamed}.\n",
              "// They are built during static initialisation: no other static initialiser may read them.\n",
              "namespace tq::MaterialIcons\n{\n"]
    header += [f"extern const juce::String {i}; // U+{cp:04X}\n" for i, (_, cp) in zip(idents, glyphs)]
    header.append("} // namespace tq::MaterialIcons\n")

    source = [banner, '#include "tqgui/MaterialIcons.h"\n\nnamespace tq::MaterialIcons\n{\n']
    source += [f"const juce::String {i} = juce::String::charToString (0x{cp:04x});\n"
               for i, (_, cp) in zip(idents, glyphs)]
    source.append("} // namespace tq::MaterialIcons\n")

    tests = [banner, "// Every glyph constant with its icon name, in the order of the header.\n"]
    tests += [f'{{ "{n}", &tq::MaterialIcons::{i} }},\n' for i, (n, _) in zip(idents, glyphs)]

    for rel, lines in (("src/tqgui/MaterialIcons.h", header), ("src/tqgui/MaterialIcons.cpp", source),
                       ("tests/tqgui/MaterialIconsTestList.inc", tests)):
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="ascii", newline="\n") as out:
            out.writelines(lines)
        print("wrote", rel)


if __name__ == "__main__":
    main()
