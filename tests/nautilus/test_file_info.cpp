/*
 * Registers a GObject type at run time and fills its NautilusFileInfo table with functions that
 * answer from two stored values, a GFile and a folder flag. A call through the interface lands in
 * one of these functions, which casts the pointer back to the struct. The creation function sets
 * both values after construction, so the getters count on an object made there.
 */
#include "test_file_info.h"

namespace {

struct TestFileInfo {
    // Must stay first: the casts between GObject, NautilusFileInfo and this struct rely on the
    // shared address.
    GObject parent;
    GFile* location;
    gboolean folder;
};

struct TestFileInfoClass {
    GObjectClass parentClass;
};

TestFileInfo* self(NautilusFileInfo* info) {
    return reinterpret_cast<TestFileInfo*>(info);
}

void finalize(GObject* object) {
    g_clear_object(&reinterpret_cast<TestFileInfo*>(object)->location);
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

GFile* location(NautilusFileInfo* info) {
    // The caller owns what it gets, so the object hands out an extra reference and keeps its own.
    return G_FILE(g_object_ref(self(info)->location));
}

char* uri(NautilusFileInfo* info) {
    return g_file_get_uri(self(info)->location);
}

char* name(NautilusFileInfo* info) {
    return g_file_get_basename(self(info)->location);
}

char* uriScheme(NautilusFileInfo* info) {
    return g_file_get_uri_scheme(self(info)->location);
}

gboolean isDirectory(NautilusFileInfo* info) {
    return self(info)->folder;
}

GFileType fileType(NautilusFileInfo* info) {
    return self(info)->folder ? G_FILE_TYPE_DIRECTORY : G_FILE_TYPE_REGULAR;
}

char* mimeType(NautilusFileInfo* info) {
    return g_strdup(self(info)->folder ? "inode/directory" : "application/octet-stream");
}

gboolean isGone(NautilusFileInfo*) {
    return FALSE;
}

void initFileInfo(gpointer iface, gpointer) {
    auto* file = static_cast<NautilusFileInfoInterface*>(iface);
    file->get_location = location;
    file->get_uri = uri;
    file->get_name = name;
    file->get_uri_scheme = uriScheme;
    file->is_directory = isDirectory;
    file->get_file_type = fileType;
    file->get_mime_type = mimeType;
    file->is_gone = isGone;
}

void initClass(gpointer klass, gpointer) {
    G_OBJECT_CLASS(klass)->finalize = finalize;
}

GType testFileInfoType() {
    // Registered once, on the first call, since GObject refuses a second type of the same name.
    static const GType type = [] {
        const GType registered = g_type_register_static_simple(
            G_TYPE_OBJECT, "SumwiseTestFileInfo", sizeof(TestFileInfoClass), initClass,
            sizeof(TestFileInfo), nullptr, GTypeFlags(0));
        const GInterfaceInfo fileInfo = {initFileInfo, nullptr, nullptr};
        g_type_add_interface_static(registered, NAUTILUS_TYPE_FILE_INFO, &fileInfo);
        return registered;
    }();
    return type;
}

}  // namespace

NautilusFileInfo* newTestFileInfo(const std::string& uri, bool folder) {
    auto* info = static_cast<TestFileInfo*>(g_object_new(testFileInfoType(), nullptr));
    // Takes a path or a URI; a relative path is resolved against the working directory.
    info->location = g_file_new_for_commandline_arg(uri.c_str());
    info->folder = folder ? TRUE : FALSE;
    return NAUTILUS_FILE_INFO(info);
}
