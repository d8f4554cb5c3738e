#!/usr/bin/env bash
# Checks every relative link of README.md and docs/*.md: the file it names must exist, and an
# anchor (#part) must be the slug of a heading in that file, made as the usual Markdown
# renderers make it (lower case, punctuation dropped, blanks turned into dashes).
#
#   scripts/check_doc_links.sh   # from anywhere; prints each broken link, status 1 if any
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"

# The anchors of a Markdown file, one a line, from its headings outside code blocks.
anchors() {
    awk '/^```/ { code = !code; next } !code && /^#+ / { sub(/^#+ +/, ""); print }' "$1" |
        tr '[:upper:]' '[:lower:]' |
        sed -e 's/[][`*_~!"#$%&'"'"'()+,./:;<=>?@\\^{|}]//g' -e 's/ /-/g'
}

broken=0
checked=0
for page in README.md docs/*.md; do
    folder="$(dirname "$page")"
    # Inline links and images: ](target) with no blank in target; code spans are left out.
    while IFS= read -r target; do
        case "$target" in
            http://* | https://* | mailto:*) continue ;;
        esac
        checked=$((checked + 1))
        file="${target%%#*}"
        anchor=""
        [[ "$target" == *"#"* ]] && anchor="${target#*#}"
        if [ -z "$file" ]; then
            path="$page"
        else
            path="$folder/$file"
        fi
        if [ ! -e "$path" ]; then
            echo "$page: $target: no such file ($path)"
            broken=$((broken + 1))
        elif [ -n "$anchor" ] && ! anchors "$path" | grep -qxF -- "$anchor"; then
            echo "$page: $target: no heading for #$anchor in $path"
            broken=$((broken + 1))
        fi
    done < <(sed -e 's/`[^`]*`//g' "$page" | grep -o '](\([^) ]*\))' | sed -e 's/^](//' -e 's/)$//')
done
echo "$checked links checked, $broken broken"
[ "$broken" -eq 0 ]
