#!/usr/bin/env bash
# The Debian packages build from the build tree, lintian finds no error in them, and they carry
# the program's parts and depend on the data and libraries the program reads at run time: the
# program's package without the web engine, which only its browser module's package needs.
# usage: package_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1
build=$2
scratch=${MIRULEX_TEST_SCRATCH:?run through isolated.sh}

MIRULEX_BUILD_DIR="$build" "$source_dir/scripts/package.sh" --no-build "$scratch/out" || exit 1
deb=("$scratch"/out/mirulex_*.deb)
browser=("$scratch"/out/mirulex-browser_*.deb)
failed=0

depends=$(dpkg-deb -f "${deb[0]}" Depends)
for wanted in mecab-ipadic-utf8 edict dict-freedict-eng-jpn dict-freedict-jpn-fra \
    dict-freedict-fra-jpn dict-freedict-eng-fra dict-freedict-fra-eng anthy-common fonts-noto-cjk \
    fonts-liberation2 qt6-translations-l10n qt6-qpa-plugins qt6-wayland ca-certificates libqt6widgets6 libmecab2 libicu72 libcld2-0; do
    grep -Eq "(^|, )$wanted( |,|$)" <<<"$depends" ||
        { echo "FAIL: Depends lacks $wanted: $depends"; failed=1; }
done

grep -q webengine <<<"$depends" && { echo "FAIL: the program depends on the web engine: $depends"; failed=1; }
grep -Eq "(^|, )mirulex-browser \(= [^)]+\)" <<<"$(dpkg-deb -f "${deb[0]}" Recommends)" ||
    { echo "FAIL: the program does not recommend its browser module"; failed=1; }
browser_depends=$(dpkg-deb -f "${browser[0]}" Depends)
for wanted in "mirulex (= " libqt6webenginewidgets6; do
    grep -Fq "$wanted" <<<"$browser_depends" ||
        { echo "FAIL: the browser module's Depends lacks $wanted: $browser_depends"; failed=1; }
done
browser_contents=$(dpkg-deb -c "${browser[0]}")
grep -q " ./usr/libexec/mirulex/mirulex-browser-webengine.so\$" <<<"$browser_contents" ||
    { echo "FAIL: the browser module's package lacks the module"; failed=1; }

contents=$(dpkg-deb -c "${deb[0]}")
grep -q "mirulex-browser-webengine.so" <<<"$contents" &&
    { echo "FAIL: the program's package carries the browser module"; failed=1; }
for path in ./usr/bin/mirulex ./usr/libexec/mirulex/mirulex-local-service \
    ./usr/libexec/mirulex/mirulex-deferred-parts.so \
    ./usr/libexec/mirulex/mirulex-clipboard-keeper \
    ./usr/libexec/mirulex/mirulex-wayland-clipboard-keeper \
    ./usr/share/mirulex/demo_vocabulary.json ./usr/share/doc/mirulex/README.md \
    ./usr/share/doc/mirulex/copyright ./usr/share/man/man1/mirulex.1.gz \
    ./usr/share/applications/org.mirulex.Mirulex.desktop \
    ./usr/share/metainfo/org.mirulex.Mirulex.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/org.mirulex.Mirulex.svg \
    ./usr/share/icons/hicolor/48x48/apps/org.mirulex.Mirulex.png; do
    grep -q " $path\$" <<<"$contents" || { echo "FAIL: the package lacks $path"; failed=1; }
done
# The offline index is built for every user at install and rebuilt when a dictionary package
# changes a file it is read from.
control=$(dpkg-deb --ctrl-tarfile "${deb[0]}" | tar -t)
for script in ./postinst ./prerm ./postrm ./triggers; do
    grep -qx "$script" <<<"$control" || { echo "FAIL: the package lacks the control file $script"; failed=1; }
done
triggers=$(dpkg-deb -I "${deb[0]}" triggers)
for source in /usr/share/edict/edict /usr/share/dictd/freedict-eng-jpn.index \
    /usr/share/dictd/freedict-eng-jpn.dict.dz /usr/share/dictd/freedict-jpn-fra.index \
    /usr/share/dictd/freedict-jpn-fra.dict.dz /usr/share/dictd/freedict-fra-jpn.index \
    /usr/share/dictd/freedict-fra-jpn.dict.dz /usr/share/dictd/freedict-eng-fra.index \
    /usr/share/dictd/freedict-eng-fra.dict.dz /usr/share/dictd/freedict-fra-eng.index \
    /usr/share/dictd/freedict-fra-eng.dict.dz /usr/share/anthy/anthy.dic; do
    grep -qx "interest-noawait $source" <<<"$triggers" ||
        { echo "FAIL: no trigger on $source: $triggers"; failed=1; }
done
dpkg-deb -I "${deb[0]}" postinst | grep -q -- '--build-index --index "$index"' ||
    { echo "FAIL: postinst does not build the shared index"; failed=1; }

# Its removal stops the services that run from its program: a copy of the service that runs
# from the packaged path is ended by the prerm script, and one elsewhere is left alone.
controldir="$scratch/control"
dpkg-deb -e "${deb[0]}" "$controldir"
if [[ -x $controldir/prerm ]]; then
    service=$(sed -n 's/^ *service=//p' "$controldir/prerm")
    [[ $service == /usr/libexec/mirulex/mirulex-local-service ]] ||
        { echo "FAIL: prerm names $service"; failed=1; }
    root="$scratch/root"
    mkdir -p "$root/usr/libexec/mirulex"
    sed "s|^ *service=.*|service=$root$service|" "$controldir/prerm" >"$scratch/prerm"
    cp "$build/libexec/mirulex/mirulex-local-service" "$root$service"
    "$root$service" --port 0 --data "$source_dir/service/demo_vocabulary.json" \
        >"$scratch/packaged.out" &
    packaged=$!
    "$build/libexec/mirulex/mirulex-local-service" --port 0 \
        --data "$source_dir/service/demo_vocabulary.json" >"$scratch/other.out" &
    other=$!
    for _ in $(seq 300); do
        grep -q listening "$scratch/packaged.out" && grep -q listening "$scratch/other.out" && break
        sleep 0.1
    done
    grep -q listening "$scratch/packaged.out" || { echo "FAIL: the packaged copy did not start"; failed=1; }
    sh "$scratch/prerm" remove || { echo "FAIL: prerm failed"; failed=1; }
    for _ in $(seq 100); do kill -0 "$packaged" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$packaged" 2>/dev/null && { echo "FAIL: prerm left the service running"; failed=1; }
    kill -0 "$other" 2>/dev/null || { echo "FAIL: prerm stopped another service"; failed=1; }
    kill "$packaged" "$other" 2>/dev/null
    wait
else
    echo "FAIL: the package has no prerm script"
    failed=1
fi

# Nothing of the build machine leaks in: every file belongs to root.
if grep -v ' root/root ' <<<"$contents"$'\n'"$browser_contents"; then
    echo "FAIL: files not owned by root"
    failed=1
fi
exit $failed
