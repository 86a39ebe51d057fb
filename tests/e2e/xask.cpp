/* Answers the end-to-end scripts' questions about the X display, one line each, for the
 * whole run: where a window is, where the pointer is, which windows a process shows and
 * what they are called. The scripts asked xdotool thousands of times a run, and a process
 * costs about 10 ms of CPU on CI's virtual machines; this one is started once.
 * The answers are xdotool's own: a window's place as `getwindowgeometry` reads it, the
 * windows of `search --onlyvisible --pid` in its order.
 * Questions on standard input, answers on standard output:
 *   geometry WINDOW   X Y WIDTH HEIGHT, or "none" when the window is gone
 *   pointer           X Y
 *   display           WIDTH HEIGHT of the screen
 *   windows PID       the visible windows whose _NET_WM_PID is PID, space-separated
 *   name WINDOW       its title (_NET_WM_NAME, else WM_NAME), empty when it has none
 * Usage: zelka_x_ask (under the X display the scripts drive) */
#include <string>
#include <vector>

#include "xcbdisplay.h"

namespace {

xcb_connection_t *connection = nullptr;
xcb_window_t root = 0;

template<typename Reply>
struct Owned
{
    Reply *reply;
    explicit Owned(Reply *r) : reply(r) { }
    ~Owned() { free(reply); }
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
    Reply *operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

// The place of the window's outer corner as xdotool gives it: the window's own
// coordinates when the root is its parent, else its corner translated to the root's.
bool geometry(xcb_window_t window, std::string &answer)
{
    Owned<xcb_get_geometry_reply_t> box(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!box || !tree)
        return false;
    int x = box->x, y = box->y;
    if (tree->parent != root) {
        Owned<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
        if (!place)
            return false;
        x = place->dst_x;
        y = place->dst_y;
    }
    answer = std::to_string(x) + ' ' + std::to_string(y) + ' ' + std::to_string(box->width) + ' '
             + std::to_string(box->height);
    return true;
}

bool hasPid(xcb_window_t window, uint32_t pid, xcb_atom_t pidAtom)
{
    Owned<xcb_get_property_reply_t> property(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    return property && xcb_get_property_value_length(property.reply) == 4
           && *static_cast<const uint32_t *>(xcb_get_property_value(property.reply)) == pid;
}

bool viewable(xcb_window_t window)
{
    Owned<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// xdotool's walk: the matching children of a window in stacking order (lowest first), then
// the same below each child in turn.
void findWindows(xcb_window_t parent, uint32_t pid, xcb_atom_t pidAtom, std::vector<xcb_window_t> &found)
{
    Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr));
    if (!tree)
        return; // gone meanwhile
    const xcb_window_t *children = xcb_query_tree_children(tree.reply);
    const int count = xcb_query_tree_children_length(tree.reply);
    for (int i = 0; i < count; ++i) {
        if (hasPid(children[i], pid, pidAtom) && viewable(children[i]))
            found.push_back(children[i]);
    }
    for (int i = 0; i < count; ++i)
        findWindows(children[i], pid, pidAtom, found);
}

std::string name(xcb_window_t window, xcb_atom_t netName)
{
    for (xcb_atom_t property : {netName, xcb_atom_t(XCB_ATOM_WM_NAME)}) {
        Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
        if (reply && xcb_get_property_value_length(reply.reply) > 0) {
            std::string text(static_cast<const char *>(xcb_get_property_value(reply.reply)),
                             size_t(xcb_get_property_value_length(reply.reply)));
            // One line per answer.
            for (char &c : text) {
                if (c == '\n' || c == '\r')
                    c = ' ';
            }
            return text;
        }
    }
    return {};
}

std::string answer(const std::string &question, xcb_atom_t pidAtom, xcb_atom_t netName)
{
    char what[16] = {};
    unsigned long number = 0;
    const int fields = sscanf(question.c_str(), "%15s %lu", what, &number);
    if (fields == 2 && strcmp(what, "geometry") == 0) {
        std::string box;
        return geometry(xcb_window_t(number), box) ? box : "none";
    }
    if (fields == 1 && strcmp(what, "pointer") == 0) {
        Owned<xcb_query_pointer_reply_t> pointer(
            xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr));
        return pointer ? std::to_string(pointer->root_x) + ' ' + std::to_string(pointer->root_y) : "none";
    }
    if (fields == 1 && strcmp(what, "display") == 0) {
        // Asked of the root each time: RandR may have resized the screen since the start.
        Owned<xcb_get_geometry_reply_t> box(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, root), nullptr));
        return box ? std::to_string(box->width) + ' ' + std::to_string(box->height) : "none";
    }
    if (fields == 2 && strcmp(what, "windows") == 0) {
        std::vector<xcb_window_t> found;
        findWindows(root, uint32_t(number), pidAtom, found);
        std::string list;
        for (xcb_window_t window : found)
            list += (list.empty() ? "" : " ") + std::to_string(window);
        return list;
    }
    if (fields == 2 && strcmp(what, "name") == 0)
        return name(xcb_window_t(number), netName);
    return "error: no question \"" + question + "\"";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 1) {
        fprintf(stderr, "usage: %s (questions on standard input)\n", argv[0]);
        return 2;
    }
    const xcb_screen_t *screen = nullptr;
    connection = connectToDisplay(argv[0], &screen);
    root = screen->root;
    const xcb_atom_t pidAtom = internAtom(connection, "_NET_WM_PID");
    const xcb_atom_t netName = internAtom(connection, "_NET_WM_NAME");

    char *line = nullptr;
    size_t capacity = 0;
    ssize_t length;
    while ((length = getline(&line, &capacity, stdin)) > 0) {
        std::string question(line, size_t(length));
        while (!question.empty() && (question.back() == '\n' || question.back() == '\r'))
            question.pop_back();
        // A display that went away answers nothing more: the script's read fails.
        if (xcb_connection_has_error(connection))
            break;
        printf("%s\n", answer(question, pidAtom, netName).c_str());
        fflush(stdout);
    }
    free(line);
    xcb_disconnect(connection);
    return 0;
}
