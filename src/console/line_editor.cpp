/*
 * Applies one key at a time to the text and cursor of an answer and reports what the caller should
 * do next. Keys without a character are settled in the first switch; character keys go on to the
 * second, where ordinary codes and the blanks of a tab pass through put. All changes keep the
 * cursor between 0 and the text length, which the erasures and insertions rely on.
 */
#include "console/line_editor.hpp"

namespace corvamel {

LineEditor::Outcome LineEditor::put(std::uint8_t ch) {
    // At the end of the text there is nothing to overwrite, so the text grows in either mode. The
    // length limit applies only to growth: a full answer of 255 characters can still be
    // overwritten.
    if (insert_ || cursor_ == text_.size()) {
        if (text_.size() >= max_length) return Outcome::refused;
        text_.insert(cursor_, 1, static_cast<char>(ch));
    } else {
        text_[cursor_] = static_cast<char>(ch);
    }
    ++cursor_;
    return Outcome::edited;
}

LineEditor::Outcome LineEditor::handle(const Key& key) {
    switch (key.special) {
    case Special::none:
        break;
    case Special::left:
        if (cursor_ > 0) --cursor_;
        return Outcome::edited;
    case Special::right:
        if (cursor_ < text_.size()) ++cursor_;
        return Outcome::edited;
    // Blanks are skipped first, then the word before them. In "ab cd" the cursor goes from 5 to 3,
    // and from 3 to 0.
    case Special::ctrl_left:
        while (cursor_ > 0 && text_[cursor_ - 1] == ' ') --cursor_;
        while (cursor_ > 0 && text_[cursor_ - 1] != ' ') --cursor_;
        return Outcome::edited;
    case Special::ctrl_right:
        while (cursor_ < text_.size() && text_[cursor_] != ' ') ++cursor_;
        while (cursor_ < text_.size() && text_[cursor_] == ' ') ++cursor_;
        return Outcome::edited;
    case Special::home:
        cursor_ = 0;
        return Outcome::edited;
    case Special::end:
        cursor_ = text_.size();
        return Outcome::edited;
    case Special::ctrl_end:
        // With the cursor at the end this removes nothing; erase would throw only for a position
        // beyond the length.
        text_.erase(cursor_);
        return Outcome::edited;
    case Special::insert:
        insert_ = !insert_;
        return Outcome::edited;
    case Special::del:
        if (cursor_ < text_.size()) text_.erase(cursor_, 1);
        return Outcome::edited;
    case Special::function:
        return Outcome::edited;
    case Special::up:
    case Special::down:
    case Special::other:
        return Outcome::refused;
    }

    switch (key.ch) {
    case key_enter:
        return Outcome::done;
    case key_backspace:
        if (cursor_ > 0) text_.erase(--cursor_, 1);
        return Outcome::edited;
    case key_escape:
        text_.clear();
        cursor_ = 0;
        return Outcome::edited;
    case key_tab:
        // Blanks up to the next position that is a multiple of 8.
        do {
            // The loop writes at least one blank: from 3 it writes five, from 8 a full eight. If
            // the text fills up midway, the blanks already put stay.
            if (put(' ') == Outcome::refused) return Outcome::refused;
        } while (cursor_ % 8 != 0);
        return Outcome::edited;
    case key_ctrl_t:
        return Outcome::toggle_key_line;
    case key_ctrl_c:
        return Outcome::break_off;
    case 0:
    case key_ctrl_z:
        // No file of the program can hold these: 26 ends a file for every
        // reader and 0 is dropped, so a password typed with one would be
        // stored wrongly.
        return Outcome::refused;
    default:
        return put(key.ch);
    }
}

}  // namespace corvamel
