#!/usr/bin/env python3
"""Every letter of the program's own texts is a Latin one (Python 3, standard library only).

    python3 check_program_texts.py SOURCE_FOLDER...

The texts are the string literals of the C++ sources (*.cpp, *.h) with their escapes decoded
("\\u043E" is the Cyrillic o that looks like a Latin one) and the whole of every report
template (*.html). A Cyrillic, Greek or any other non-Latin letter is printed as
    FAIL  file:line  the letter's Unicode name  the text
and makes the exit code 1. Comments of the sources are not texts and are not read.
The scanner first checks itself on a small sample that holds such letters.
"""
import os
import re
import sys
import unicodedata

SIMPLE_ESCAPES = {'n': '\n', 't': '\t', 'r': '\r', '0': '\0', '\\': '\\', '"': '"', "'": "'",
                  'a': '\a', 'b': '\b', 'f': '\f', 'v': '\v', '?': '?'}


def decode_literal(body, raw):
    """The text of a literal's body; \\x and octal escapes are bytes of UTF-8."""
    if raw:
        return body
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != '\\':
            out += c.encode('utf-8')
            i += 1
            continue
        e = body[i + 1] if i + 1 < len(body) else ''
        if e in 'uU':
            n = 4 if e == 'u' else 8
            out += chr(int(body[i + 2:i + 2 + n], 16)).encode('utf-8')
            i += 2 + n
        elif e == 'x':
            m = re.match(r'[0-9a-fA-F]+', body[i + 2:])
            out.append(int(m.group(0), 16) & 0xFF)
            i += 2 + len(m.group(0))
        elif e in '01234567':
            m = re.match(r'[0-7]{1,3}', body[i + 1:])
            out.append(int(m.group(0), 8) & 0xFF)
            i += 1 + len(m.group(0))
        else:
            out += SIMPLE_ESCAPES.get(e, e).encode('utf-8')
            i += 2
    return out.decode('utf-8', errors='replace')


def string_literals(text):
    """(line, decoded text) of every string literal outside comments and character literals."""
    i, line, n = 0, 1, len(text)
    while i < n:
        c = text[i]
        if c == '\n':
            line += 1
            i += 1
        elif text.startswith('//', i):
            j = text.find('\n', i)
            i = n if j < 0 else j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            line += text.count('\n', i, j)
            i = j
        elif c == "'" and not (i > 0 and (text[i - 1].isalnum() or text[i - 1] == '_')):
            # a character literal (a digit separator 1'000 is preceded by a digit)
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == '\\' else 1
            i = j + 1
        elif c == '"':
            m = re.search(r'(u8|u|U|L)?R$', text[max(0, i - 3):i])
            if m:
                delim_end = text.index('(', i)
                closing = ')' + text[i + 1:delim_end] + '"'
                j = text.index(closing, delim_end)
                yield line, decode_literal(text[delim_end + 1:j], True)
                line += text.count('\n', i, j)
                i = j + len(closing)
            else:
                j = i + 1
                while j < n and text[j] != '"':
                    j += 2 if text[j] == '\\' else 1
                yield line, decode_literal(text[i + 1:j], False)
                i = j + 1
        else:
            i += 1


def foreign_letters(text):
    """The letters of `text` that are not Latin ones."""
    found = []
    for ch in text:
        if unicodedata.category(ch).startswith('L') and not unicodedata.name(ch, '').startswith('LATIN'):
            found.append(ch)
    return found


def findings(path, text):
    if path.endswith('.html'):
        for number, line in enumerate(text.split('\n'), 1):
            for ch in foreign_letters(line):
                yield number, ch, line.strip()
    else:
        for number, literal in string_literals(text):
            for ch in foreign_letters(literal):
                yield number, ch, literal


def self_check():
    sample = ('// a comment may say Σ\n'
              'auto a = "dla \\u043Ebrotu";\n'
              'auto b = u8"\u03b1lfa"; char c = \'"\';\n'
              'auto d = R"x(gamma \u0433)x"; auto e = "\\xD0\\xBE"; auto f = "żółw ŁÓDŹ";\n')
    got = [(line, ch) for line, ch, _ in findings('sample.cpp', sample)]
    want = [(2, '\u043e'), (3, '\u03b1'), (4, '\u0433'), (4, '\u043e')]
    if got != want:
        print('FAIL  the scanner itself: found %r, expected %r' % (got, want))
        return False
    return True


def main(folders):
    if not self_check():
        return 1
    fails = checked = 0
    for folder in folders:
        for root, _, files in os.walk(folder):
            for name in sorted(files):
                if not name.endswith(('.cpp', '.h', '.html')):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding='utf-8') as f:
                    text = f.read()
                checked += 1
                for line, ch, where in findings(path, text):
                    fails += 1
                    print('FAIL  %s:%d  %s  %s' % (path, line, unicodedata.name(ch, hex(ord(ch))), where))
    print('%d files read' % checked)
    print('%d passed, %d failed' % (checked if not fails else 0, fails))
    return 1 if fails or checked == 0 else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
