# Before JUCE paints a child, it takes out of the clip every opaque sibling that lies above it,
# whether or not that sibling touches the child: painting one pad of the grid took its 63 siblings'
# rectangles out of the clip, and a frame with 8 playing pads some 250 such steps on a clip that
# already held only the pad. A sibling is now taken out only where it overlaps the child; the clip
# that results is the same, since the child's clip lies inside its bounds.

vb_juce_read(component juce_gui_basics components/juce_Component.cpp)
vb_replace_once(component
"                        if (sibling.flags.opaqueFlag && sibling.isVisible() && sibling.affineTransform == nullptr)
                        {"
"                        if (sibling.flags.opaqueFlag && sibling.isVisible() && sibling.affineTransform == nullptr
                             && sibling.getBounds().intersects (child.getBounds()))
                        {")
vb_juce_write_patched(component)
