#include "pkg/cli/scripts.hpp"

#include <cctype>

namespace cli::detail {
namespace {

// Placeholders: @PROGRAM@ the program's name, @FUNC@ the same made fit for a
// function name, @REQUEST@ the hidden request command.

constexpr std::string_view kBash = R"script(# bash completion for @PROGRAM@
# Load it with: source <(@PROGRAM@ completion bash)

_@FUNC@_complete() {
    # Split the line up to the cursor at blanks, so that "--opt=value" stays
    # one word whatever COMP_WORDBREAKS holds.
    local line=${COMP_LINE:0:COMP_POINT}
    local -a words
    read -r -a words <<< "$line"
    if [[ ${#words[@]} -eq 0 || $line == *[[:blank:]] ]]; then
        words+=("")
    fi

    local reply
    reply=$("${words[0]}" @REQUEST@ "${words[@]:1}" 2>/dev/null) || return 0
    local -a lines
    mapfile -t lines <<< "$reply"
    local directive=${lines[${#lines[@]}-1]}
    unset 'lines[${#lines[@]}-1]'

    COMPREPLY=()
    if [[ $directive == :files ]]; then
        # Let readline complete file names.
        compopt -o default 2>/dev/null
        return 0
    fi

    # For --option=value the candidates stand for what follows the "=";
    # readline replaces from the "=" on only when "=" breaks words.
    local prefix=
    if [[ ${words[-1]} == --*=* && $COMP_WORDBREAKS != *=* ]]; then
        prefix=${words[-1]%%=*}=
    fi

    local -a names descriptions
    local entry width=0
    for entry in "${lines[@]}"; do
        [[ -n $entry ]] || continue
        names+=("$prefix${entry%%$'\t'*}")
        if [[ $entry == *$'\t'* ]]; then
            descriptions+=("${entry#*$'\t'}")
        else
            descriptions+=("")
        fi
        (( ${#names[-1]} > width )) && width=${#names[-1]}
    done

    # A lone candidate is inserted as it is; several are listed with their
    # descriptions, which never change their common beginning.
    if (( ${#names[@]} < 2 )); then
        COMPREPLY=("${names[@]}")
        return 0
    fi
    local i
    for i in "${!names[@]}"; do
        if [[ -n ${descriptions[i]} ]]; then
            COMPREPLY+=("$(printf '%-*s  (%s)' "$width" "${names[i]}" "${descriptions[i]}")")
        else
            COMPREPLY+=("${names[i]}")
        fi
    done
}

complete -F _@FUNC@_complete @PROGRAM@
)script";

constexpr std::string_view kZsh = R"script(#compdef @PROGRAM@
# zsh completion for @PROGRAM@
# Load it with: source <(@PROGRAM@ completion zsh)
# or save it as _@PROGRAM@ in a directory of $fpath.

# No "emulate -L zsh" here: the completion system has set its own options
# for its functions, and _files fails without them.
_@FUNC@() {
    local reply directive entry
    local -a lines names shown
    local -i width=0

    reply=$("${words[1]}" @REQUEST@ "${(@)words[2,CURRENT]}" 2>/dev/null) || return 1
    lines=("${(@f)reply}")
    directive=${lines[-1]}
    lines=("${(@)lines[1,-2]}")

    # For --option=value the candidates stand for what follows the "=".
    [[ $PREFIX == --*=* ]] && compset -P '*='
    if [[ $directive == :files ]]; then
        _files
        return
    fi

    for entry in "${lines[@]}"; do
        [[ -n $entry ]] || continue
        names+=("${entry%%$'\t'*}")
        (( ${#names[-1]} > width )) && width=${#names[-1]}
    done
    (( ${#names} )) || return 1

    if [[ ${lines[1]} == *$'\t'* ]]; then
        for entry in "${lines[@]}"; do
            [[ -n $entry ]] || continue
            shown+=("${(r:width:)${entry%%$'\t'*}}  -- ${entry#*$'\t'}")
        done
        compadd -l -d shown -- "${names[@]}"
    else
        compadd -- "${names[@]}"
    fi
}

if [[ ${zsh_eval_context[-1]} == loadautofunc ]]; then
    _@FUNC@ "$@"
else
    compdef _@FUNC@ @PROGRAM@
fi
)script";

constexpr std::string_view kFish = R"script(# fish completion for @PROGRAM@
# Load it with: @PROGRAM@ completion fish | source

function __@FUNC@_complete
    set -l tokens (commandline -opc)
    set -l current (commandline -ct)
    set -l reply ($tokens[1] @REQUEST@ $tokens[2..-1] "$current" 2>/dev/null)
    or return

    set -l directive $reply[-1]
    set -e reply[-1]
    # For --option=value the candidates stand for what follows the "=".
    set -l prefix (string match -r -- '^--[^=]*=' "$current")
    if test "$directive" = :files
        set reply (__fish_complete_path (string replace -r -- '^--[^=]*=' '' "$current"))
    end
    for candidate in $reply
        printf '%s%s\n' "$prefix" "$candidate"
    end
end

complete -c @PROGRAM@ -e
complete -c @PROGRAM@ -f -a '(__@FUNC@_complete)'
)script";

constexpr std::string_view kPowerShell = R"script(# powershell completion for @PROGRAM@
# Load it with: @PROGRAM@ completion powershell | Out-String | Invoke-Expression

Register-ArgumentCompleter -Native -CommandName '@PROGRAM@' -ScriptBlock {
    param($wordToComplete, $commandAst, $cursorPosition)

    $elements = $commandAst.CommandElements
    $program = $elements[0].Extent.Text
    # The words wholly before the cursor, then the word being completed.
    $words = @($elements | Select-Object -Skip 1 |
        Where-Object { $_.Extent.EndOffset -lt $cursorPosition } |
        ForEach-Object { $_.Extent.Text })
    $current = $wordToComplete
    # Before argument passing became standard, an empty argument was dropped.
    if ($current -eq '' -and ($null -eq $PSNativeCommandArgumentPassing -or
            $PSNativeCommandArgumentPassing -eq 'Legacy')) {
        $current = '""'
    }

    $reply = @(& $program @REQUEST@ @words $current 2>$null)
    if ($reply.Count -eq 0 -or $reply[-1] -eq ':files') {
        # Nothing offered: PowerShell completes paths itself.
        return
    }
    # For --option=value the candidates stand for what follows the "=".
    $prefix = if ($current -match '^--[^=]*=') { $Matches[0] } else { '' }
    $reply | Select-Object -SkipLast 1 | ForEach-Object {
        $name, $description = $_ -split "`t", 2
        if (-not $description) { $description = $name }
        [System.Management.Automation.CompletionResult]::new(
            $prefix + $name, $name, 'ParameterValue', $description)
    }
}
)script";

std::string FunctionName(std::string_view program) {
  std::string name(program);
  for (char& c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
  }
  return name;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string_view TemplateOf(Shell shell) {
  switch (shell) {
    case Shell::kBash:
      return kBash;
    case Shell::kZsh:
      return kZsh;
    case Shell::kFish:
      return kFish;
    case Shell::kPowerShell:
      return kPowerShell;
  }
  return {};
}

}  // namespace

std::string CompletionScript(Shell shell, std::string_view program, std::string_view request) {
  std::string script(TemplateOf(shell));
  ReplaceAll(script, "@FUNC@", FunctionName(program));
  ReplaceAll(script, "@PROGRAM@", program);
  ReplaceAll(script, "@REQUEST@", request);
  return script;
}

}  // namespace cli::detail
