/* An "autovideoflip" element for GStreamer releases that lack one: WebKit's recorder asks for it
 * by name and, without it, leaves its encoder unlinked and records nothing. A bin around videoflip
 * whose "video-direction" is forwarded to the flipper. */
#define PACKAGE "orvane-ai"

#include <gst/gst.h>
#include <gst/video/video.h>

#define ORVANE_TYPE_AUTO_VIDEO_FLIP (orvane_auto_video_flip_get_type())
/* Declares the final GObject type with GstBin as its parent; the struct below holds its instance
   data. */
G_DECLARE_FINAL_TYPE(OrvaneAutoVideoFlip, orvane_auto_video_flip, ORVANE, AUTO_VIDEO_FLIP, GstBin)

struct _OrvaneAutoVideoFlip {
    GstBin parent;
    /* The inner element whose "video-direction" is read and written by the property handlers; it
       may be an identity element when videoflip is unavailable. */
    GstElement* flip;
};

/* GObject property IDs start at 1, so PROP_0 is a placeholder. */
enum { PROP_0, PROP_VIDEO_DIRECTION };

/* The interface needs no methods filled in; implementing it gives the class a "video-direction"
   property to override. */
static void orvane_auto_video_flip_direction_init(GstVideoDirectionInterface* iface) {
    (void)iface;
}

G_DEFINE_TYPE_WITH_CODE(OrvaneAutoVideoFlip, orvane_auto_video_flip, GST_TYPE_BIN,
                        G_IMPLEMENT_INTERFACE(GST_TYPE_VIDEO_DIRECTION,
                                              orvane_auto_video_flip_direction_init))

static GstStaticPadTemplate sink_template =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-raw(ANY)"));
/* Both pads accept raw video with any caps features, so the bin doesn't narrow what the recorder
   links to it. */
static GstStaticPadTemplate src_template =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-raw(ANY)"));

/* The value is passed straight to the inner element, so the bin stores no copy and a read always
   reflects the flipper. */
static void set_property(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
    OrvaneAutoVideoFlip* self = ORVANE_AUTO_VIDEO_FLIP(object);
    if (id == PROP_VIDEO_DIRECTION)
        g_object_set_property(G_OBJECT(self->flip), "video-direction", value);
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
}

static void get_property(GObject* object, guint id, GValue* value, GParamSpec* spec) {
    OrvaneAutoVideoFlip* self = ORVANE_AUTO_VIDEO_FLIP(object);
    if (id == PROP_VIDEO_DIRECTION)
        g_object_get_property(G_OBJECT(self->flip), "video-direction", value);
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
}

static void orvane_auto_video_flip_class_init(OrvaneAutoVideoFlipClass* klass) {
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    object_class->set_property = set_property;
    object_class->get_property = get_property;
    /* Binds PROP_VIDEO_DIRECTION to the interface's property, so set_property and get_property
       receive that ID. */
    g_object_class_override_property(object_class, PROP_VIDEO_DIRECTION, "video-direction");
    gst_element_class_add_static_pad_template(element_class, &sink_template);
    gst_element_class_add_static_pad_template(element_class, &src_template);
    gst_element_class_set_static_metadata(element_class, "Video flipper", "Filter/Effect/Video",
                                          "Flips and rotates video through videoflip", "Orvane AI");
}

/* Builds the chain convert → flip inside the bin and exposes convert's sink and flip's src as
   ghost pads named after the class templates. */
static void orvane_auto_video_flip_init(OrvaneAutoVideoFlip* self) {
    GstBin* bin = GST_BIN(self);
    /* videoconvert first: the flipper takes fewer raw formats than capture sources give. */
    GstElement* convert = gst_element_factory_make("videoconvert", NULL);
    self->flip = gst_element_factory_make("videoflip", NULL);
    /* If either element is missing, convert is replaced by identity, and flip too when it is
       absent. The pads then still exist and data passes through. */
    if (!convert || !self->flip) {
        g_warning("autovideoflip: videoconvert or videoflip is missing (gstreamer1.0-plugins-base/-good)");
        if (convert)
            gst_object_unref(convert);
        if (!self->flip)
            self->flip = gst_element_factory_make("identity", NULL);
        convert = gst_element_factory_make("identity", NULL);
    }
    gst_bin_add_many(bin, convert, self->flip, NULL);
    gst_element_link(convert, self->flip);

    GstPad* target = gst_element_get_static_pad(convert, "sink");
    GstElementClass* klass = GST_ELEMENT_GET_CLASS(self);
    GstPad* sink =
        gst_ghost_pad_new_from_template("sink", target, gst_element_class_get_pad_template(klass, "sink"));
    /* The ghost pad keeps its own hold on the target, so the reference from
       gst_element_get_static_pad is released right away. */
    gst_object_unref(target);
    gst_element_add_pad(GST_ELEMENT(self), sink);

    target = gst_element_get_static_pad(self->flip, "src");
    GstPad* src =
        gst_ghost_pad_new_from_template("src", target, gst_element_class_get_pad_template(klass, "src"));
    gst_object_unref(target);
    gst_element_add_pad(GST_ELEMENT(self), src);
}

/* With rank NONE, automatic plugging never picks the element, which is only reached by its name. */
static gboolean plugin_init(GstPlugin* plugin) {
    return gst_element_register(plugin, "autovideoflip", GST_RANK_NONE, ORVANE_TYPE_AUTO_VIDEO_FLIP);
}

/* The macro leaves its reserved fields to zero-initialisation. */
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, orvaneflip, "A video flipper for WebKit's recorder",
                  plugin_init, "1.0", "Proprietary", "orvane-ai", "com.velmor.orvane-ai")
