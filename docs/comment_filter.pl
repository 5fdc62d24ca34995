#!/usr/bin/perl
# SPDX-License-Identifier: MIT
# Doxygen input filter: the headers document themselves in plain // comments, which the reference
# takes as documentation. A comment on lines of its own documents what follows; one after code
# on the same line documents that member. The comments are plain text, so outside `code` spans
# backslashes and <angle brackets> are escaped rather than read as commands and markup (only
# \cond and \endcond, which keep internal members out, stay commands). Lint markers are left out.
use strict;
use warnings;

sub plain_text {
  my ($text) = @_;
  my @parts = split /(`[^`]*`)/, $text;
  for my $part (@parts) {
    next if $part =~ /^`/;
    $part =~ s/\\(?!(?:cond|endcond)\b)/\\\\/g;
    $part =~ s/([<>])/\\$1/g;
  }
  return join '', @parts;
}

while (my $line = <>) {
  $line =~ s#\s*//\s*NOLINT.*$##;
  if ($line =~ m#^(\s*)//(\s.*|)$#) {
    $line = "$1///" . plain_text($2) . "\n";
  } elsif ($line =~ m#^(\s*[^\s/].*[;,{])\s+//\s(.*)$#) {
    $line = "$1  ///< " . plain_text($2) . "\n";
  }
  print $line;
}
